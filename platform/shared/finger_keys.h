// SPDX-License-Identifier: MIT
// Fingers on a touch screen as the players' keys, with no platform library.
// A finger that comes down on the field plays the bat of the half it came
// down in, for as long as it stays down: it holds that bat's up key while
// it is above the bat's centre by more than a quarter of the bat's height,
// the down key while as far below, and neither in between. So the bat
// follows the finger at the pace the rules move it by its keys, and comes to
// rest under it. (A finger that comes down on a slider works the slider
// instead, as the mouse does; the runtime hands it to the sliders' pointer.)
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/form.h"
#include "platform/game_keys.h"

namespace kvelt {

// The key a finger at height `y` (twips) holds for `bat`, or none.
std::optional<std::int32_t> KeyTowards(BatSide side, const Shape& bat, double y);

// The fingers on the field, by the ids the runtime's touch events give them.
class Fingers {
public:
    // A finger down at (x, y) twips, on a screen `screenWidth` twips wide.
    void Down(std::int64_t finger, double x, double y, double screenWidth);
    // A finger moved to height `y`; one not down is ignored.
    void Move(std::int64_t finger, double y);
    void Up(std::int64_t finger);
    void Clear() { fingers_.clear(); }
    bool Any() const { return !fingers_.empty(); }

    // Whether any finger holds the key, for the bats where they stand now.
    bool Holds(std::int32_t virtualKey, const Form& form) const;

private:
    struct Finger {
        std::int64_t id;
        BatSide side;
        double y;
    };
    std::vector<Finger> fingers_;
};

}  // namespace kvelt
