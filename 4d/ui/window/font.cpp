#include "ui/window/font.hpp"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace fourd {
namespace {

namespace fs = std::filesystem;

constexpr const char* font_names[] = {"DejaVuSansMono.ttf", "DejaVuSans.ttf"};

std::string from_env(const char* name, const std::string& otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? v : otherwise;
}

// The folders to look in, in order.
std::vector<fs::path> font_folders() {
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    folders.push_back(fs::path(from_env("XDG_DATA_HOME", home ? std::string(home) + "/.local/share" : "")) /
                      "fonts");
    std::istringstream dirs(from_env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty()) folders.push_back(fs::path(d) / "fonts");
    return folders;
}

std::optional<std::string> below(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (const fs::path debian = folder / "truetype/dejavu" / name; fs::is_regular_file(debian, ec))
        return debian.string();
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name && it->is_regular_file(ec)) return it->path().string();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_font() {
    const auto folders = font_folders();
    for (const char* name : font_names)
        for (const fs::path& f : folders)
            if (f.is_absolute())
                if (auto found = below(f, name)) return found;
    return std::nullopt;
}

}  // namespace fourd
