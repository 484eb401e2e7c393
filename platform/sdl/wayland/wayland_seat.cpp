// SPDX-License-Identifier: MIT
// A look at the compositor's globals before SDL's own, on SDLs that crash
// where there is no seat among them.
#include "platform/sdl/wayland/wayland_seat.h"

#include <SDL.h>

#include <cstdint>
#include <string_view>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>

#include <cstring>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

namespace {

// SDL 2.30 made the store SDL's Wayland input lives in whether or not a
// seat exists; before, the first global that needs it (the data device
// manager, text input) follows a null pointer.
bool SdlSurvivesWithoutSeat() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 30, 0);
}

// The drivers SDL will try, in order: SDL_GetHint gives the player's
// SDL_VIDEODRIVER where it is set.
std::string DriversToTry() {
    const char* drivers = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return drivers != nullptr ? drivers : "";
}

// The drivers but the one named, in their order.
std::string Without(std::string_view drivers, std::string_view driver) {
    std::string rest;
    while (!drivers.empty()) {
        const std::size_t comma = drivers.find(',');
        const std::string_view name = drivers.substr(0, comma);
        if (name.size() != driver.size() || SDL_strncasecmp(name.data(), driver.data(), name.size()) != 0) {
            rest += (rest.empty() ? "" : ",") + std::string(name);
        }
        drivers = comma == std::string_view::npos ? std::string_view{} : drivers.substr(comma + 1);
    }
    return rest;
}

void CountSeat(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        ++*static_cast<int*>(data);
    }
}

void Ignore(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kSeatCounter{CountSeat, Ignore};

// Whether the compositor SDL would reach announces a seat among the globals
// it sends at once, the ones SDL_Init sees. A compositor that cannot be
// reached counts as having one: SDL then fails on its own, with its own
// words, or moves on to the next driver.
bool CompositorHasSeat() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return true;
    }
    int seats = 0;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kSeatCounter, &seats);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return !answered || seats > 0;
}

}  // namespace

std::string LeaveSeatlessWaylandAlone() {
    const std::string drivers = DriversToTry();
    // WAYLAND_SOCKET is a connection handed over once: taking it here would
    // leave none for SDL.
    const std::string rest = Without(drivers, "wayland");
    if (SdlSurvivesWithoutSeat() || rest == drivers || SDL_getenv("WAYLAND_SOCKET") != nullptr ||
        CompositorHasSeat()) {
        return {};
    }
    const char* name = SDL_getenv("WAYLAND_DISPLAY");
    const std::string session =
        std::string("the Wayland session") + (name != nullptr ? " '" + std::string(name) + "' (WAYLAND_DISPLAY)" : "");
    if (SDL_getenv("DISPLAY") == nullptr) {
        return session + " has no keyboard (no input seat), and no X display is named";
    }
    if (Without(rest, "x11") == rest) {
        return session + " has no keyboard (no input seat), and SDL_VIDEODRIVER leaves no X11 to try";
    }
    // Over the player's own SDL_VIDEODRIVER too: with Wayland in it, SDL
    // would crash.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, rest.c_str(), SDL_HINT_OVERRIDE);
    return {};
}

#else

std::string LeaveSeatlessWaylandAlone() { return {}; }

#endif

}  // namespace kvelt::sdl
