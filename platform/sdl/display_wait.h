// SPDX-License-Identifier: MIT
//
// The loop's one sleep: it ends at the next due time, or as soon as the
// display connection has input, whichever comes first, to the nanosecond.
// SDL's own wait counts whole milliseconds, so waiting through it alone
// costs a second wake-up to hit a due time, and asking SDL for events
// reads the socket every time, also when there is nothing to read.
#pragma once

#include "platform/shared/nanos.h"

struct SDL_Window;

namespace kvelt::sdl {

class DisplayWait {
public:
    // Finds the window's connection to the X server or the Wayland
    // compositor. With any other video driver it waits through SDL.
    explicit DisplayWait(SDL_Window* window);

    // Sleeps for `timeout` at most, less when input comes. Called by the
    // loop once per pass. Returns whether there may be events for SDL to
    // read: only then is it worth pumping them.
    bool Wait(Nanos timeout);

private:
    enum class Connection { X11, Wayland, ThroughSdl };
    Connection kind_ = Connection::ThroughSdl;
    void* connection_ = nullptr;
    int fd_ = -1;
};

}  // namespace kvelt::sdl
