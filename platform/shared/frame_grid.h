// SPDX-License-Identifier: MIT
//
// When the next frame may go up. Frames sit on a fixed grid of display
// refreshes, at most one in each: a change shows at once unless a frame
// went up earlier in the same refresh, and then at the start of the next.
// So no tick's change waits behind another's frame for longer than one
// refresh, as it would with a cap counted from the last frame, which lets
// a frame drawn for the bats put off the ball's by a whole period. Kept
// apart from SDL so that the rule runs in a unit test.
#pragma once

#include "platform/shared/nanos.h"

namespace kvelt {

// The display's refresh rate as the frame grid uses it. A driver or a
// remote desktop may report 0, 1 Hz or thousands; a rate outside what
// screens run at is taken for the common 60 Hz, since trusting a reported
// 1 Hz would show one frame a second.
constexpr int kDefaultRefreshRate = 60;
constexpr int kLowestRefreshRate = 24;
constexpr int kHighestRefreshRate = 500;

constexpr int UsableRefreshRate(int reported) {
    return reported >= kLowestRefreshRate && reported <= kHighestRefreshRate ? reported : kDefaultRefreshRate;
}

struct FrameGrid {
    Nanos origin{};  // the start of one refresh; the runtime takes start-up's last frame's
    Nanos period{};  // one refresh

    // The earliest moment, `now` or later, at which a frame may go up, when
    // the last one went up at `lastFrame`.
    Nanos NextFrameAt(Nanos lastFrame, Nanos now) const {
        const Nanos refresh = origin + ((now - origin) / period) * period;
        return lastFrame < refresh ? now : refresh + period;
    }
};

}  // namespace kvelt
