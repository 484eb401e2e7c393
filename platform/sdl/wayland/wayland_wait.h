// SPDX-License-Identifier: MIT
// The Wayland side of the loop's wait (display_wait.cpp): SDL reads and
// dispatches the connection itself when it pumps, so the wait only asks
// whether there is anything to read, and reads nothing.
#pragma once

struct wl_display;

namespace kvelt::sdl {

int WaylandSocket(wl_display* display);

// Announces a read and flushes the requests still buffered; false while
// events wait in the queue already, which SDL then dispatches, and the
// wait must not sleep. After true, WaylandEndWait withdraws the read.
bool WaylandBeginWait(wl_display* display);
void WaylandEndWait(wl_display* display);

}  // namespace kvelt::sdl
