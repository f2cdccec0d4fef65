/*
 * Opens SDL at run time and fills a table of function pointers from the VR_SDL_FUNCTIONS list.
 * Loading is serialised by a mutex, while sdl() reads the finished table through an atomic pointer
 * without locking. load_sdl must therefore have succeeded before sdl() is called.
 */
#include "shell/sdl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cassert>
#include <mutex>

namespace vr {
namespace {

std::atomic<const SdlApi*> g_loaded{nullptr};
std::mutex g_load_mutex;

}  // namespace

const SdlApi* load_sdl(const char* file, std::string& error) {
    const std::lock_guard<std::mutex> lock(g_load_mutex);
    // Opening a library already open only counts one more user, so a kept table costs nothing here.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : std::string(file) + ": not found";
        return nullptr;
    }
    if (const SdlApi* kept = g_loaded.load()) return kept;
    static SdlApi api;
    // Filled apart from `api`, so a library lacking a function never leaves a half-filled table
    // behind. The search stops at the first missing name, which is the one `error` reports.
    SdlApi found;
    bool complete = true;
#define VR_SDL_FIND(name)                                                                  \
    if (complete) {                                                                        \
        found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, "SDL_" #name)); \
        if (!found.name) {                                                                 \
            error = std::string(file) + " has no SDL_" #name;                              \
            complete = false;                                                              \
        }                                                                                  \
    }
    VR_SDL_FUNCTIONS(VR_SDL_FIND)
#undef VR_SDL_FIND
    if (!complete) {
        dlclose(library);
        return nullptr;
    }
    api = found;
    g_loaded.store(&api);
    return &api;
}

bool sdl_in_process(const char* file) {
    // RTLD_NOLOAD gives a handle only if the library is already loaded. That handle counts as one
    // more user, so it is closed again.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return false;
    dlclose(library);
    return true;
}

const SdlApi& sdl() {
    const SdlApi* kept = g_loaded.load();
    assert(kept && "SDL is used before it was loaded");
    return *kept;
}

}  // namespace vr
