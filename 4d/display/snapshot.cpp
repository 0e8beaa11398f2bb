#include "display/snapshot.hpp"

#include <signal.h>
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

// The picture in a new hidden file of the folder; its name, or why not (in why).
std::string written_apart(const screen& s, const picture_note& note, const std::string& folder,
                          std::string& why) {
    std::string temp = folder + "/.4d-XXXXXX";
    // The file and the interruption handler's knowledge of it come into being together.
    sigset_t stop, before;
    sigemptyset(&stop);
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&stop, sig);
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    const int fd = mkstemp(temp.data());
    const int made = errno;
    if (fd >= 0) remove_on_interrupt(temp.c_str());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        why = file_error_text(made);
        return {};
    }
    // mkstemp makes the file for its owner only; a picture gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        why = file_error_text(errno);
        close(fd);
    } else {
        why = write_png(f, s, note);
        if (why.empty() && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) why = file_error_text(errno);
        if (std::fclose(f) != 0 && why.empty()) why = file_error_text(errno);
    }
    if (why.empty()) return temp;
    unlink(temp.c_str());
    remove_on_interrupt(nullptr);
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
    snapshot r;
    const std::string temp = written_apart(s, note, folder, r.why);
    if (temp.empty()) return r;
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
    remove_on_interrupt(nullptr);  // only now: an interruption in between still removes it
    return r;
}

}  // namespace fourd
