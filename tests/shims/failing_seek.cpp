// Preloaded into the program by a test: every seek to the start of a file, or to byte 80
// (where an STL's number of triangles goes), fails with EIO; other seeks are the C
// library's. So the headers that the mesh writers write last cannot be written.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

extern "C" int fseek(std::FILE* f, long offset, int whence) {
    using seek = int (*)(std::FILE*, long, int);
    static const seek real = reinterpret_cast<seek>(dlsym(RTLD_NEXT, "fseek"));
    if (whence == SEEK_SET && (offset == 0 || offset == 80)) {
        errno = EIO;
        return -1;
    }
    return real(f, offset, whence);
}
