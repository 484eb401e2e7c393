// SPDX-License-Identifier: MIT
// The window as the display system knows it, for the few calls SDL 2 does
// not make for the game (x11/, wayland/, display_wait.cpp). One lookup for
// all of them, so that each asks the same question of SDL in the same way.
#pragma once

struct SDL_Window;
struct _XDisplay;
struct wl_display;
struct wl_surface;

namespace kvelt::sdl {

struct NativeWindow {
    enum class System { Other, X11, Wayland };
    System system = System::Other;
    // Set where system is X11: SDL's own connection and the window's XID.
    _XDisplay* x11Display = nullptr;
    unsigned long x11Window = 0;
    // Set where system is Wayland: SDL's connection and the window's surface.
    wl_display* waylandDisplay = nullptr;
    wl_surface* waylandSurface = nullptr;
};

// Other where SDL cannot say, or the window is neither (Windows, KMSDRM).
NativeWindow NativeWindowOf(SDL_Window* window);

}  // namespace kvelt::sdl
