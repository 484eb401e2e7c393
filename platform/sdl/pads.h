// SPDX-License-Identifier: MIT
// Game controllers, through SDL's game-controller API and its own mapping
// database: each pad holds the keys of the bat it plays (d-pad up and down,
// the left stick's vertical axis), and Back holds Escape's key.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/shared/pad_sides.h"

struct _SDL_GameController;
union SDL_Event;

namespace kvelt::sdl {

class PadInput {
public:
    // Starts SDL's game-controller subsystem, which reports the pads
    // already connected as if they came now. Without it there are no pads,
    // with one line on stderr.
    PadInput();
    ~PadInput();
    PadInput(const PadInput&) = delete;
    PadInput& operator=(const PadInput&) = delete;

    // Called by Input for the pads' events; returns whether the event was
    // a pad's.
    bool OnEvent(const SDL_Event& event);

    // Called by Input once per pass before the ticks: reads the pads while
    // any is open, and otherwise only looks for one coming now and then.
    void BeforeTicks();

    // Whether a pad holds the key, as of the latest BeforeTicks.
    bool Holds(std::int32_t virtualKey) const { return read_.Holds(virtualKey); }

private:
    struct Pad {
        std::int32_t id = 0;
        _SDL_GameController* controller = nullptr;
    };
    void Open(int deviceIndex);
    void Close(std::int32_t id);

    bool started_ = false;
    std::vector<Pad> pads_;
    // Their sides, sticks and held keys, decided as in the browser.
    Pads read_;
    std::uint64_t lastLook_ = 0;
};

}  // namespace kvelt::sdl
