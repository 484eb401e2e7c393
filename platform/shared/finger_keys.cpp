// SPDX-License-Identifier: MIT
// Fingers as held keys, bat by bat.
#include "platform/shared/finger_keys.h"

#include <algorithm>

namespace kvelt {

// Turns touches into held bat keys. Down fixes a finger's half, Move changes only its height, and
// Holds compares that height with the bat's position at the moment of asking.
std::optional<std::int32_t> KeyTowards(BatSide side, const Shape& bat, double y) {
    const double centre = double{bat.Top} + double{bat.Height} / 2;
    // For a bat with Top 1000 and Height 400, heights from 1100 to 1300 hold no key.
    const double dead = double{bat.Height} / 4;
    if (y < centre - dead) {
        return UpKeyOf(side);
    }
    if (y > centre + dead) {
        return DownKeyOf(side);
    }
    return std::nullopt;
}

void Fingers::Down(std::int64_t finger, double x, double y, double screenWidth) {
    // Drops any entry with the same id first, so an id never stands twice in the list.
    Up(finger);
    fingers_.push_back({finger, x < screenWidth / 2 ? BatSide::Left : BatSide::Right, y});
}

void Fingers::Move(std::int64_t finger, double y) {
    for (Finger& f : fingers_) {
        if (f.id == finger) {
            f.y = y;
        }
    }
}

void Fingers::Up(std::int64_t finger) {
    std::erase_if(fingers_, [finger](const Finger& f) { return f.id == finger; });
}

bool Fingers::Holds(std::int32_t virtualKey, const Form& form) const {
    return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) {
        const Shape* bat = form.Bat(f.side);
        return bat != nullptr && KeyTowards(f.side, *bat, f.y) == virtualKey;
    });
}

}  // namespace kvelt
