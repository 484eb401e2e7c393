// SPDX-License-Identifier: MIT
//
// The wait on the display connection, for X11 and Wayland; elsewhere
// (Windows) the wait goes through SDL.
#include "platform/sdl/display_wait.h"

#include <SDL.h>

#include <algorithm>

#if defined(__linux__)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <wayland-client-core.h>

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
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
        return;
    }
    if (info.subsystem == SDL_SYSWM_X11) {
        kind_ = Connection::X11;
        connection_ = info.info.x11.display;
        fd_ = ConnectionNumber(info.info.x11.display);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
        kind_ = Connection::Wayland;
        connection_ = info.info.wl.display;
        fd_ = wl_display_get_fd(info.info.wl.display);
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
        case Connection::X11: {
            auto* display = static_cast<::Display*>(connection_);
            // Requests still buffered would get no answer to wake us, and
            // events Xlib has read already leave nothing on the socket.
            XFlush(display);
            if (XEventsQueued(display, QueuedAlready) > 0) {
                return true;
            }
            return Readable(fd_, timeout);
        }
        case Connection::Wayland: {
            auto* display = static_cast<wl_display*>(connection_);
            // Fails while events wait in the queue, which SDL then dispatches.
            if (wl_display_prepare_read(display) != 0) {
                return true;
            }
            wl_display_flush(display);
            const bool readable = Readable(fd_, timeout);
            // SDL reads the socket itself when it pumps.
            wl_display_cancel_read(display);
            return readable;
        }
        case Connection::ThroughSdl:
            break;
    }
#endif
    return WaitThroughSdl(timeout);
}

}  // namespace kvelt::sdl
