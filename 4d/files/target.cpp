#include "files/target.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/replace_file.hpp"

namespace fourd {
namespace {

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool no_permission(int err) { return err == EACCES || err == EPERM; }

// Why no file can be made in the folder; empty when one can.
std::string folder_problem(const std::string& folder) {
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "der Ordner " + folder + " fehlt";
        return file_error_text(errno);
    }
    if (!S_ISDIR(st.st_mode)) return folder + " ist kein Ordner";
    if (access(folder.c_str(), W_OK | X_OK) != 0) return creation_problem(errno, folder);
    return {};
}

// Why an existing file cannot be replaced; empty when it can, or when there is none.
std::string file_problem(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return {};  // the folder check says why, if it matters
    // A device or a pipe is never replaced by a picture.
    if (S_ISDIR(st.st_mode)) return "das ist ein Ordner";
    if (!S_ISREG(st.st_mode)) return "das ist keine gewoehnliche Datei";
    if (access(path.c_str(), W_OK) != 0)
        return no_permission(errno) ? "die Datei ist schreibgeschuetzt" : file_error_text(errno);
    return {};
}

}  // namespace

std::variant<png_target, target_refusal> check_png_target(const std::string& given) {
    png_target t{given, given, {}, {}};
    if (char* real = realpath(given.c_str(), nullptr)) {
        t.path = real;
        std::free(real);
    }
    t.folder = folder_of(t.path);
    t.name = name_of(t.path);
    std::string problem = file_problem(t.path);
    if (problem.empty()) problem = folder_problem(t.folder);
    // What the write will do, also where permissions do not tell (root, /proc, /sys, a file
    // system mounted read-only): the temporary file beside the target, made and removed.
    if (problem.empty()) {
        const replacement trial(t);
        if (!trial.file()) problem = trial.why_not();
    }
    if (problem.empty()) return t;
    return target_refusal{"In die Datei " + given + " kann nicht geschrieben werden: " + problem +
                          "."};
}

std::string creation_problem(int err, const std::string& folder) {
    const std::string in = folder == "." ? "im aktuellen Ordner" : "im Ordner " + folder;
    if (no_permission(err)) return in + " darf keine Datei angelegt werden";
    if (err == ENOENT) {
        // The folder is there, but takes no new files (/proc); or it has gone meanwhile.
        struct stat st{};
        if (stat(folder.c_str(), &st) != 0) return "der Ordner " + folder + " fehlt";
        return in + " kann keine Datei angelegt werden";
    }
    return file_error_text(err);
}

unsigned new_file_mode() {
    // Reading the umask means setting it: once, for all threads.
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

unsigned file_mode_for(const png_target& t) {
    struct stat old{};
    if (stat(t.path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 0777;
    return new_file_mode();
}

std::string file_error_text(int err) {
    switch (err) {
        case ENOENT: return "Datei oder Ordner fehlt";
        case ENOTDIR: return "ein Teil des Pfads ist kein Ordner";
        case EISDIR: return "das ist ein Ordner";
        case EACCES:
        case EPERM: return "keine Berechtigung";
        case EROFS: return "das Dateisystem ist schreibgeschuetzt";
        case ENOSPC: return "auf dem Datentraeger ist kein Platz mehr";
        case EDQUOT: return "das Speicherkontingent ist erschoepft";
        case EFBIG: return "die Datei wird zu gross";
        case EIO: return "Ein-/Ausgabefehler";
        case ENAMETOOLONG: return "der Name ist zu lang";
        case ELOOP: return "zu viele symbolische Verknuepfungen";
        case EMFILE:
        case ENFILE: return "zu viele offene Dateien";
        case ENOMEM: return "nicht genug Speicher";
        default: return std::string("Systemfehler: ") + std::strerror(err);
    }
}

}  // namespace fourd
