#include "io/body/body_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace fourd {

int become_body_program(char** argv) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = ".";
    if (n > 0) {
        folder.assign(self, static_cast<std::size_t>(n));
        folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
    }
    int err = ENOENT;
    for (const std::string& path : {folder + "/4d-body", folder + "/../libexec/4d/4d-body"}) {
        execv(path.c_str(), argv);
        if (errno != ENOENT) err = errno;
    }
    std::cerr << "4d: Die Dateien des Koerpers (--volume, --mesh) schreibt 4d-body, das neben "
              << folder << "/4d oder in " << folder << "/../libexec/4d nicht gestartet werden kann: "
              << std::strerror(err) << ".\n";
    return 2;
}

}  // namespace fourd
