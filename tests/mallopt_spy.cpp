// Loaded into the program under test (LD_PRELOAD): notes every mallopt call, a line
// "PARAM VALUE" each, in the file FOURD_MALLOPT_LOG names, and makes it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int mallopt(int param, int value) {
    if (const char* log = std::getenv("FOURD_MALLOPT_LOG")) {
        const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            dprintf(fd, "%d %d\n", param, value);
            close(fd);
        }
    }
    using real_mallopt = int (*)(int, int);
    const auto real = reinterpret_cast<real_mallopt>(dlsym(RTLD_NEXT, "mallopt"));
    return real ? real(param, value) : 0;
}
