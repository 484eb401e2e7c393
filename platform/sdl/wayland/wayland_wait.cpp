// SPDX-License-Identifier: MIT
// The Wayland client library's read protocol, for the loop's wait.
#include "platform/sdl/wayland/wayland_wait.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

// Lets the loop sleep on the display's socket without reading it: each WaylandBeginWait that
// returns true must be paired with one WaylandEndWait, or other readers would wait for a read that
// never comes.
int WaylandSocket(wl_display* display) { return wl_display_get_fd(display); }

bool WaylandBeginWait(wl_display* display) {
    if (wl_display_prepare_read(display) != 0) {
        return false;
    }
    // Sent before sleeping, since the compositor cannot answer requests still buffered here.
    wl_display_flush(display);
    return true;
}

void WaylandEndWait(wl_display* display) { wl_display_cancel_read(display); }

#else

int WaylandSocket(wl_display*) { return -1; }

bool WaylandBeginWait(wl_display*) { return false; }

void WaylandEndWait(wl_display*) {}

#endif

}  // namespace kvelt::sdl
