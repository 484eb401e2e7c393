// SPDX-License-Identifier: MIT
// The pads' sides, sticks and held keys.
#include "platform/shared/pad_sides.h"

#include <algorithm>

namespace kvelt {

// Turns pad readings into held bat keys. Pads::Update drops the pads that are gone, seats the new
// ones and stores each stick and button state, and Holds answers from what was stored last.
// PadSides gives out the two bats in order of connection, and further pads wait without one.
int StickLever::Update(double tilt) {
    if (tilt <= -kPress) {
        held_ = -1;
    } else if (tilt >= kPress) {
        held_ = 1;
    } else if (tilt > -kRelease && tilt < kRelease) {
        // Between the release and press thresholds the last answer stands, so a stick trembling
        // near one of them does not flicker.
        held_ = 0;
    } else if ((held_ < 0 && tilt > 0) || (held_ > 0 && tilt < 0)) {
        // Swung across the middle within one read.
        held_ = 0;
    }
    return held_;
}

void PadSides::Connect(int pad) {
    if (std::none_of(seats_.begin(), seats_.end(), [pad](const Seat& s) { return s.pad == pad; })) {
        seats_.push_back({pad, std::nullopt});
        Assign();
    }
}

void PadSides::Disconnect(int pad) {
    std::erase_if(seats_, [pad](const Seat& s) { return s.pad == pad; });
    Assign();
}

void PadSides::Assign() {
    for (Seat& seat : seats_) {
        if (seat.side) {
            continue;
        }
        for (const BatSide side : {BatSide::Left, BatSide::Right}) {
            // Seats that have a side keep it. If pads 1, 2 and 3 connect and pad 1 leaves, pad 3
            // takes Left while pad 2 stays on Right.
            if (std::none_of(seats_.begin(), seats_.end(), [side](const Seat& s) { return s.side == side; })) {
                seat.side = side;
                break;
            }
        }
    }
}

std::optional<BatSide> PadSides::SideOf(int pad) const {
    const auto seat = std::find_if(seats_.begin(), seats_.end(), [pad](const Seat& s) { return s.pad == pad; });
    return seat == seats_.end() ? std::nullopt : seat->side;
}

void Pads::Update(std::span<const PadReading> present) {
    // Pads that are gone leave before new ones connect, so a newcomer in the same reading can get
    // a side just freed, unless a waiting pad takes it first.
    std::erase_if(pads_, [&](const Pad& known) {
        const bool here =
            std::any_of(present.begin(), present.end(), [&](const PadReading& r) { return r.pad == known.pad; });
        if (!here) {
            sides_.Disconnect(known.pad);
        }
        return !here;
    });
    for (const PadReading& reading : present) {
        auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.pad == reading.pad; });
        if (pad == pads_.end()) {
            sides_.Connect(reading.pad);
            pad = pads_.insert(pads_.end(), Pad{reading.pad, {}});
        }
        pad->stick.Update(reading.stickY);
        pad->up = reading.up;
        pad->down = reading.down;
        pad->back = reading.back;
    }
}

bool Pads::Holds(std::int32_t virtualKey) const {
    return std::any_of(pads_.begin(), pads_.end(), [&](const Pad& pad) {
        // Tested before the side, so a pad still waiting for a bat can quit too.
        if (pad.back && virtualKey == KeyFor(KeyRole::Quit)) {
            return true;
        }
        const std::optional<BatSide> side = sides_.SideOf(pad.pad);
        if (!side) {
            return false;
        }
        if (virtualKey == UpKeyOf(*side)) {
            return pad.up || pad.stick.Held() < 0;
        }
        if (virtualKey == DownKeyOf(*side)) {
            return pad.down || pad.stick.Held() > 0;
        }
        return false;
    });
}

}  // namespace kvelt
