#include "display/snapshot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "display/interrupt.hpp"
#include "display/png_file.hpp"
#include "display/target.hpp"

namespace fourd {
namespace {

// Numbers beyond this are not tried: a folder with a million pictures is full enough.
constexpr int most_numbers = 1'000'000;

// The picture in a new hidden file of the folder, entered with the interruption handler:
// its name and place in the handler's table, or why not (in why).
temp_file written_apart(const std::function<std::string(std::FILE*)>& put, const std::string& folder,
                        std::string& temp, std::string& why) {
    temp = folder + "/.4d-XXXXXX";
    const temp_file made = make_temp_file(temp);
    if (made.fd < 0) {
        why = file_error_text(errno);
        return made;
    }
    // mkstemp makes the file for its owner only; a picture gets the usual permissions.
    fchmod(made.fd, static_cast<mode_t>(new_file_mode()));
    std::FILE* f = fdopen(made.fd, "wb");
    if (!f) {
        why = file_error_text(errno);
        close(made.fd);
    } else {
        why = put(f);
        if (why.empty() && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) why = file_error_text(errno);
        if (std::fclose(f) != 0 && why.empty()) why = file_error_text(errno);
    }
    if (why.empty()) return made;
    unlink(temp.c_str());
    release_temp_file(made.place);
    return {};
}

}  // namespace

std::string snapshot_name(int number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "4d-%04d.png", number);
    return buf;
}

snapshot save_snapshot(const screen& s, const picture_note& note, const std::string& folder,
                       int from) {
    return save_snapshot([&](std::FILE* f) { return write_png(f, s, note); }, folder, from);
}

snapshot save_snapshot(const std::function<std::string(std::FILE*)>& put, const std::string& folder,
                       int from) {
    snapshot r;
    std::string temp;
    const temp_file made = written_apart(put, folder, temp, r.why);
    if (made.fd < 0) return r;
    for (int n = std::max(from, 1); n < most_numbers; ++n) {
        const std::string name = snapshot_name(n);
        const std::string path = folder + "/" + name;
        if (link(temp.c_str(), path.c_str()) == 0) {
            r.name = name;
            r.number = n;
            break;
        }
        // A file system without hard links (FAT): a rename that never replaces a file.
        if ((errno == EPERM || errno == EOPNOTSUPP) &&
            renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            r.name = name;
            r.number = n;
            break;
        }
        if (errno != EEXIST) {
            r.why = file_error_text(errno);
            break;
        }
    }
    if (r.name.empty() && r.why.empty()) r.why = "alle Namen 4d-NNNN.png sind vergeben";
    unlink(temp.c_str());
    release_temp_file(made.place);  // only now: an interruption in between still removes it
    return r;
}

}  // namespace fourd
