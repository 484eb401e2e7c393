// SPDX-License-Identifier: MIT
// The desktop's start-up policy: which of SDL's drivers to try first, and
// what SDL's libraries must not do on the player's machine. Another build
// (the browser's) supplies a file of its own beside this one.
#include "platform/sdl/start_up_policy.h"

#include <SDL.h>

#include "platform/sdl/sound_places.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <string>
#include <string_view>

namespace kvelt::sdl {

namespace {

#ifndef _WIN32
bool ExistsAs(const std::string& path, mode_t type) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// A PipeWire server answers on its socket.
bool PipeWireRuns() {
    const std::string socket = PipeWireSocket();
    return !socket.empty() && ExistsAs(socket, S_IFSOCK);
}

// An ALSA playback device node, as the kernel makes one for every card.
bool AlsaCardPresent() {
    DIR* folder = ::opendir("/dev/snd");
    if (folder == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        found = found || IsAlsaPlaybackNode(name);
    }
    ::closedir(folder);
    return found;
}

#endif

}  // namespace

// Through SDL's pipewire driver a call reaches the speakers in less than
// half the time it takes through the pulseaudio one on the same server, so
// it goes first where a PipeWire server runs. ALSA, and sndio, which plays
// through ALSA here, are left out on a machine with no sound card: opening
// a device there fills stderr with ALSA's complaints although the game
// plays silent by design; where a card exists, their own errors still
// reach stderr. A driver named in SDL_AUDIODRIVER still wins, as SDL
// documents. Windows has one sound system, and SDL's order for it stands.
void PreferAudioDrivers() {
#ifndef _WIN32
    std::string drivers = PipeWireRuns() ? "pipewire,pulseaudio" : "pulseaudio,pipewire";
    if (AlsaCardPresent()) {
        drivers += ",alsa,sndio";
    }
    drivers += ",dsp";
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
#endif
}

// Only drivers that show a window: with no display SDL would otherwise fall
// back to its offscreen driver and run a game nobody can see. A driver named
// in SDL_VIDEODRIVER still wins, as SDL documents. Returns whether any
// desktop session is named in the environment at all.
//
// Wayland first where it is named: the game then has the output's real
// pixels and scale, and needs no XWayland. Its frame costs what the X11
// one does (wayland/wayland_target.h): under weston with software GL at the
// start-up ball interval, about 2 % of a core either way. X11 next, for an X desktop
// and for a Wayland one whose compositor cannot be reached. SDL's Wayland
// keyboard dies on a keyboard that comes back unless the game stands in
// front of one libxkbcommon call (wayland/xkb_layout_guard.cpp); with that,
// Wayland goes first on every SDL.
bool PreferVisibleVideoDrivers() {
#ifdef _WIN32
    // One desktop, and SDL's own driver for it: nothing to prefer, and no
    // offscreen fallback to avoid.
    return true;
#else
    std::string drivers;
    // Without its runtime folder the Wayland library cannot connect, and it
    // says so on stderr itself.
    const bool wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr && SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
    const bool x11 = SDL_getenv("DISPLAY") != nullptr;
    if (wayland) {
        drivers += "wayland,";
    }
    if (x11) {
        drivers += "x11,";
    }
    drivers += "KMSDRM";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return wayland || x11;
#endif
}

// Desktops find the window's name and icon through the desktop entry whose
// name is the Wayland app id or the X11 window class; SDL would name both
// after the executable. SDL 2 reads the two variables from the environment
// only; SDL 3, under sdl2-compat, reads its app id hint. A player's own
// setting of either variable stands.
void NameTheWindowAfterTheDesktopEntry() {
    constexpr const char* kAppId = "org.kvelt.kvelt";
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kAppId, 0);
    SDL_SetHintWithPriority("SDL_APP_ID", kAppId, SDL_HINT_DEFAULT);
}

// With no session bus named, libdbus would start one of its own through
// dbus-launch, which writes under ~/.dbus and leaves a dbus-launch and a
// dbus-daemon running after the game has ended. "disabled:" tells it not
// to; a session bus that is named stays in use, for the screen-saver
// inhibit.
void KeepDBusFromLaunchingABus() {
    const char* address = SDL_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        SDL_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
}

}  // namespace kvelt::sdl
