// SPDX-License-Identifier: MIT
// Gamepads as the players' hands, with no platform library: a runtime reads
// its pads (the browser's Gamepad API, SDL's game controllers) in the
// standard layout once per pass and hands each one's state here; what comes
// back is which of the game's keys the pads hold. The rules never learn
// that a pad held them.
//
// Sides: the first pad plays the left bat, the second the right. A pad keeps
// its side while it is connected. One that goes away frees its side, which
// the longest-waiting pad without a side takes at once (so that a third pad
// already in a player's hands plays on without being plugged in again), or
// else the next pad to come.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/game_keys.h"

namespace kvelt {

// A stick's tilt, from -1 (fully up) to 1 (fully down), as a held key.
// Tilted past kPress the stick holds up or down; it lets go only once back
// within kRelease, so that a worn stick resting near the edge of its dead
// zone never flickers the bat.
class StickLever {
public:
    static constexpr double kPress = 0.5;
    static constexpr double kRelease = 0.25;

    // Takes the tilt read now; returns -1 (up held), 0 or 1 (down held).
    int Update(double tilt);
    int Held() const { return held_; }

private:
    int held_ = 0;
};

// One pad as a runtime read it this pass.
struct PadReading {
    int pad = 0;  // the runtime's name for it while connected
    bool up = false;    // d-pad up
    bool down = false;  // d-pad down
    bool back = false;  // Back (View, Select)
    double stickY = 0;  // the left stick's vertical tilt, down positive
};

// Which side each connected pad plays.
class PadSides {
public:
    // A pad seen for the first time since it connected; known ones keep theirs.
    void Connect(int pad);
    void Disconnect(int pad);
    std::optional<BatSide> SideOf(int pad) const;

private:
    void Assign();

    struct Seat {
        int pad;
        std::optional<BatSide> side;
    };
    std::vector<Seat> seats_;  // in the order the pads came
};

// All the pads: their sides, their sticks and the keys they hold.
class Pads {
public:
    // Every pad connected now, as read at the start of the pass; a pad
    // missing from `present` has gone, and lets go of what it held.
    void Update(std::span<const PadReading> present);
    // Whether any pad holds the key by its virtual-key code. A pad's Back
    // holds Escape whether or not the pad plays a side.
    bool Holds(std::int32_t virtualKey) const;
    bool Any() const { return !pads_.empty(); }
    std::optional<BatSide> SideOf(int pad) const { return sides_.SideOf(pad); }

private:
    struct Pad {
        int pad;
        StickLever stick;
        bool up = false;
        bool down = false;
        bool back = false;
    };
    PadSides sides_;
    std::vector<Pad> pads_;
};

}  // namespace kvelt
