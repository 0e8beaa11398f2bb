/*
 * Opens SDL at run time and fills a table of its functions by name; the outcome is settled on the
 * first call and repeated to later ones.
 */
#include "display/sdl.hpp"

#include <dlfcn.h>

#include <type_traits>

namespace fourd {
namespace {

constexpr const char* sdl_library = "libSDL2-2.0.so.0";

}  // namespace

const sdl_functions* load_sdl(std::string& why) {
    static sdl_functions loaded;
    static std::string failure;
    static const bool ok = [] {
        void* lib = dlopen(sdl_library, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            failure = "SDL nicht ladbar: " + std::string(e ? e : sdl_library);
            return false;
        }
        auto find = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
            // The lookup goes on after a miss, but only the first missing name is reported.
            if (!f && failure.empty()) failure = std::string(name) + " fehlt in " + sdl_library;
        };
#define FOURD_SDL_FIND(name) find(loaded.name, "SDL_" #name);
        FOURD_SDL_FUNCTIONS(FOURD_SDL_FIND)
#undef FOURD_SDL_FIND
        return failure.empty();
    }();
    // After a failure the table may be partly filled, so none is handed out.
    if (!ok) {
        why = failure;
        return nullptr;
    }
    return &loaded;
}

}  // namespace fourd
