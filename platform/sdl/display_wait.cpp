// SPDX-License-Identifier: MIT
//
// The wait on the display connection, for X11 and Wayland; elsewhere
// (Windows) the wait goes through SDL.
#include "platform/sdl/display_wait.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/native_window.h"
#include "platform/sdl/wayland/wayland_wait.h"
#include "platform/sdl/x11/x11_session.h"

#if defined(__linux__)
#include <poll.h>

#include <ctime>
#endif

namespace kvelt::sdl {

namespace {

#if defined(__linux__)

// Whether the socket has input before the timeout. A signal ends the wait
// too: SDL turns SIGINT and SIGTERM into a quit event when it pumps.
bool Readable(int fd, Nanos timeout) {
    pollfd socket{fd, POLLIN, 0};
    const long long ns = std::max<long long>(0, timeout.count());
    const timespec limit{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    return ppoll(&socket, 1, &limit, nullptr) != 0;
}
#endif

bool WaitThroughSdl(Nanos timeout) {
    // Whole milliseconds, rounded up: a due time is never met early.
    const long long ms = (std::max<long long>(0, timeout.count()) + 999'999) / 1'000'000;
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

}  // namespace

DisplayWait::DisplayWait([[maybe_unused]] SDL_Window* window) {
#if defined(__linux__)
    const NativeWindow native = NativeWindowOf(window);
    if (native.system == NativeWindow::System::X11) {
        kind_ = Connection::X11;
        connection_ = native.x11Display;
        fd_ = X11Socket(native.x11Display);
    } else if (native.system == NativeWindow::System::Wayland) {
        kind_ = Connection::Wayland;
        connection_ = native.waylandDisplay;
        fd_ = WaylandSocket(native.waylandDisplay);
    }
#endif
}

bool DisplayWait::Wait(Nanos timeout) {
    // Events SDL holds already, some pushed from other threads (a sound
    // device gone), would not wake the socket.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) {
        return true;
    }
#if defined(__linux__)
    switch (kind_) {
        case Connection::X11:
            if (X11EventsQueued(static_cast<_XDisplay*>(connection_))) {
                return true;
            }
            return Readable(fd_, timeout);
        case Connection::Wayland: {
            auto* display = static_cast<wl_display*>(connection_);
            if (!WaylandBeginWait(display)) {
                return true;
            }
            const bool readable = Readable(fd_, timeout);
            WaylandEndWait(display);
            return readable;
        }
        case Connection::ThroughSdl:
            break;
    }
#endif
    return WaitThroughSdl(timeout);
}

}  // namespace kvelt::sdl
