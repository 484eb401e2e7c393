// SPDX-License-Identifier: MIT
// sdl2-compat answers SDL_GetVersion with the SDL 2 version it stands in
// for (2.32.x), so only the SDL 3 library it loads tells the two apart.
#include "platform/sdl/sdl_version.h"

#include <SDL.h>

#include <string>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "platform/sdl/runtime.h"

namespace kvelt::sdl {

namespace {

std::string Dotted(int major, int minor, int patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// The SDL 3 version under sdl2-compat, empty where no SDL 3 is loaded.
// RTLD_NOLOAD finds only a library already in the process, which
// sdl2-compat loads as it is itself loaded.
std::string Sdl3Underneath() {
#ifndef _WIN32
    void* sdl3 = dlopen("libSDL3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (sdl3 == nullptr) {
        return "";
    }
    std::string version = "3";
    // SDL 3 packs its version into one int: major, minor and micro as
    // millions, thousands and units.
    using GetVersion = int (*)();
    if (auto get = reinterpret_cast<GetVersion>(dlsym(sdl3, "SDL_GetVersion"))) {
        const int packed = get();
        version = Dotted(packed / 1000000, packed / 1000 % 1000, packed % 1000);
    }
    dlclose(sdl3);
    return version;
#else
    return "";
#endif
}

}  // namespace

bool OnSdl3() { return !Sdl3Underneath().empty(); }

std::string SdlVersionLine() {
    SDL_version built;
    SDL_VERSION(&built);
    SDL_version linked;
    SDL_GetVersion(&linked);
    std::string line = "SDL " + Dotted(linked.major, linked.minor, linked.patch);
    if (const std::string sdl3 = Sdl3Underneath(); !sdl3.empty()) {
        line += " (sdl2-compat over SDL " + sdl3 + ")";
    }
    return line + ", built against " + Dotted(built.major, built.minor, built.patch);
}

bool StartSubsystem(std::uint32_t flags) {
    const Uint8 systemEvents = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY);
    const bool started = SDL_InitSubSystem(flags) == 0;
    SDL_EventState(SDL_SYSWMEVENT, systemEvents);
    return started;
}

}  // namespace kvelt::sdl
