// The body's surface as a triangle mesh: OpenVDB's volume-to-mesh of the level set (with
// its adaptivity, which merges the flat parts into larger polygons), placed at the
// parameters, coloured by the count of the solid voxels beside each vertex. The mesh is held
// once, in OpenVDB's own lists: the writers (stl_file, ply_file, obj_file, glb_file) go
// through it triangle by triangle, each quad as two, and copy nothing but one colour (and
// for glTF one normal) per vertex. The STL, whose triangles stand alone, is made in slabs
// of z instead (each_slab_mesh), each written and released before the next is made.
#pragma once

#include <openvdb/tools/VolumeToMesh.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entry/geometry.hpp"
#include "files/body_grids.hpp"
#include "view/view.hpp"

namespace fourd {

struct body_mesh {
    std::unique_ptr<openvdb::tools::VolumeToMesh> made;
    std::size_t points = 0, triangles = 0;
    std::vector<rgb8> colours;  // per point, where the grids have counts
    std::array<double, 3> origin{}, step{};
    bool mirrored = false;  // an odd number of axes run backwards: the windings turn

    // Point n at its parameters.
    std::array<float, 3> point(std::size_t n) const;
    // Calls f(a, b, c) for every triangle, its corners counter-clockwise seen from outside.
    void each_triangle(const std::function<void(std::uint32_t, std::uint32_t, std::uint32_t)>& f) const;
};

// Meshes the surface (index space) with the given adaptivity (0: every cell), its points
// coloured by the palette as the lit picture colours the count (empty: the program's own).
body_mesh mesh_of(const sampling& sm, const body_grids& g, const openvdb::FloatGrid& surface,
                  double adaptivity, const std::vector<rgb8>& palette = {});

// The surface slab by slab along z, `depth` layers of voxels each (a multiple of 8, the
// leaves' depth): each slab's level set is made from the solid voxels within 16 layers of it
// (more than the level set's reach: its values in the slab are those of the whole body's)
// and meshed only in the slab's cells, by OpenVDB's surface mask, which keeps the
// adaptivity off in the cells at the mask's border; without the relaxation of disoriented
// triangles, which would move points on one side of a seam only. So two slabs' polygons
// meet point for point, and the memory follows one slab's surface, not the body's. Each
// slab's mesh (without colours) is handed to each, then released.
void each_slab_mesh(const sampling& sm, const body_grids& g, double adaptivity,
                    const std::function<void(const body_mesh&)>& each, int depth = 64);

// Writers: to an open stream; the note is the view's text. Return why it failed, or nothing.
// The STL in slabs: the header with no triangles, each slab's, then their number written
// over the header's (the stream must be seekable, as the temporary file is).
void begin_stl(std::FILE* f, const std::string& note);
std::uint64_t put_stl(std::FILE* f, const body_mesh& m);  // the triangles written
std::string end_stl(std::FILE* f, std::uint64_t triangles);
std::string write_ply(std::FILE* f, const body_mesh& m, const std::string& note);
std::string write_obj(std::FILE* f, const body_mesh& m, const std::string& note);
std::string write_glb(std::FILE* f, const body_mesh& m, const std::string& note);

}  // namespace fourd
