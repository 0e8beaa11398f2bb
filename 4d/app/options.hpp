// The command line: everything is optional; without options the picture goes to a window.
// With --frames the program makes an animation (app/animate.hpp); the options that only make
// sense there are refused without it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "animation/frame_pattern.hpp"
#include "animation/frame_views.hpp"
#include "core/view/view.hpp"

namespace fourd {

struct options {
    std::optional<std::string> png;   // draw into this file instead of a window
    std::optional<std::string> from;  // the view from this file instead of the dialog
    // The body as a volume (.vdb, .vti, .nrrd) and its surface as a mesh (.stl, .ply, .obj,
    // .glb); with --frames, patterns of the frames' files.
    std::optional<std::string> volume, mesh;
    std::optional<frame_pattern> volume_pattern, mesh_pattern;
    // The settings of the view; unset: as the file says, or by default.
    std::optional<critical_set> set;
    std::optional<fourd::axes> axes;
    std::optional<precision> numbers;
    std::optional<canvas> size;
    // The lit picture: --lit, or any of its settings.
    bool lit = false;
    std::optional<std::array<double, 2>> turn;  // yaw, pitch
    std::optional<double> lens;
    std::optional<colour_by> colour;
    std::optional<bool> transparent;
    std::optional<std::string> palette_file;     // --palette FILE, read by the caller
    std::optional<std::vector<rgb8>> palette;    // its colours, once read
    // An animation: this many frames, and what changes from one to the next.
    std::optional<int> frames;
    std::vector<sweep> sweeps;
    std::vector<std::string> keys;    // --to FILE, in order
    std::optional<frame_pattern> pattern;  // --png with --frames: the frames' file names
    std::optional<std::string> gif;   // the frames as one animated GIF
    std::optional<int> fps;           // frames per second of the GIF and the window
    std::optional<int> first_frame, last_frame;  // --frame-range: only these frames
    bool missing = false;             // only the frames not yet complete on disk
    unsigned threads = 0;             // 0: all hardware threads
    bool reference = false;           // the plain one-voxel-at-a-time walk
    bool help = false, version = false;
    std::vector<std::string> command;  // the command line as given, the program first
};

struct parsed_options {
    options opts;
    std::string error;  // not empty: the line to report before the usage
};

parsed_options parse_options(const std::vector<std::string>& args);

// The view with the settings the command line gives: they override what a file says.
view with_settings(view v, const options& o);

extern const char* const usage_text;
// Ends the line that refuses an option.
extern const char* const options_hint;
extern const char* const version_text;

}  // namespace fourd
