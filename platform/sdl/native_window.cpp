// SPDX-License-Identifier: MIT
// SDL_GetWindowWMInfo, asked once per caller, with the union read only for
// the drivers this SDL was built with.
#include "platform/sdl/native_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kvelt::sdl {

NativeWindow NativeWindowOf(SDL_Window* window) {
    NativeWindow native;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return native;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        native.system = NativeWindow::System::X11;
        native.x11Display = info.info.x11.display;
        native.x11Window = info.info.x11.window;
    }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        native.system = NativeWindow::System::Wayland;
        native.waylandDisplay = info.info.wl.display;
        native.waylandSurface = info.info.wl.surface;
    }
#endif
    return native;
}

}  // namespace kvelt::sdl
