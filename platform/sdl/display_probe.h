// SPDX-License-Identifier: MIT
// Whether the display server the game is starting on answers at all, asked
// on a connection of its own: an X server's connection set-up, a Wayland
// compositor's sync. A display over a slow link answers each question late
// but answers; a stopped or hung server never does. The end guard asks
// this during a long start-up, so that its limit counts the server's
// silence, not the round trips of a slow link. Not on Windows.
#pragma once

#include <string>
#include <vector>

namespace kvelt::sdl {

class DisplayProbe {
public:
    // Where the displays the environment names listen, in the order SDL
    // tries them (Wayland before X11, as the start-up policy asks, unless
    // SDL_VIDEODRIVER names one). Reads the environment: called on the
    // game's thread before SDL starts.
    static DisplayProbe FromEnvironment();

    bool Empty() const { return places_.empty(); }

    // Connects to the first of the displays that takes a connection, greets
    // it and waits for the first byte of its answer. True once it answered;
    // false at once where none takes a connection; blocks for as long as
    // the server says nothing. For a thread of its own.
    bool Answers() const;

    struct Place {
        enum class Kind { X11, Wayland } kind;
        std::string host;  // empty for a local socket
        std::string path;  // a local socket; '@' first for an abstract one
        int port = 0;
    };

private:
    std::vector<Place> places_;
};

}  // namespace kvelt::sdl
