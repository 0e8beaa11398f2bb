// The formats of the body's files, by the extension of their names: what --volume and
// --mesh accept (the command line checks them before anything else).
#pragma once

#include <optional>
#include <string>

namespace fourd {

enum class export_format { vdb, vti, nrrd, stl, ply, obj, glb };

// The format of a file name for --volume (mesh false) or --mesh, from its extension (any
// case); nothing if it has none of theirs.
std::optional<export_format> export_format_of(const std::string& name, bool mesh);
// The extensions, for the refusal: ".vdb, .vti oder .nrrd".
std::string export_extensions(bool mesh);

// Why the body's files cannot be made at resolution gr (a negative one has no voxel), or
// nothing.
std::string body_resolution_refusal(int gr);

}  // namespace fourd
