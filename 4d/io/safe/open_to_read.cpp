#include "io/safe/open_to_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/safe/target.hpp"

namespace fourd {

std::variant<int, std::string> open_to_read(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return file_error_text(errno);
    struct stat st{};
    std::string why;
    if (fstat(fd, &st) != 0)
        why = file_error_text(errno);
    else if (S_ISDIR(st.st_mode))
        why = "das ist ein Ordner";
    else if (!S_ISREG(st.st_mode))
        why = "das ist keine gewoehnliche Datei";
    else if (const int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        why = file_error_text(errno);
    if (why.empty()) return fd;
    close(fd);
    return why;
}

}  // namespace fourd
