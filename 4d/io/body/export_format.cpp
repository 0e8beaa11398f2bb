#include "io/body/export_format.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace fourd {
namespace {

struct named {
    const char* extension;
    export_format format;
    bool mesh;
};
constexpr named formats[] = {
    {".vdb", export_format::vdb, false},  {".vti", export_format::vti, false},
    {".nrrd", export_format::nrrd, false}, {".stl", export_format::stl, true},
    {".ply", export_format::ply, true},   {".obj", export_format::obj, true},
    {".glb", export_format::glb, true},
};

}  // namespace

std::optional<export_format> export_format_of(const std::string& name, bool mesh) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const named& n : formats) {
        const std::string ext = n.extension;
        if (n.mesh == mesh && lower.size() > ext.size() &&
            lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0)
            return n.format;
    }
    return std::nullopt;
}

std::string export_extensions(bool mesh) {
    std::vector<std::string> e;
    for (const named& n : formats)
        if (n.mesh == mesh) e.push_back(n.extension);
    std::string r;
    for (std::size_t i = 0; i < e.size(); ++i)
        r += (i == 0 ? "" : i + 1 == e.size() ? " oder " : ", ") + e[i];
    return r;
}

std::string body_resolution_refusal(int gr) {
    if (gr > 0) return {};
    return "Die Dateien des Koerpers (--volume, --mesh) brauchen eine \"Aufloesung\" ueber 0, nicht " +
           std::to_string(gr) + ".";
}

}  // namespace fourd
