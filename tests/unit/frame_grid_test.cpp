// SPDX-License-Identifier: MIT
//
// Frames on the refresh grid: one a refresh at most, and a change after a
// refresh's frame waits for the next refresh to start, not a whole period
// from that frame.
#include <gtest/gtest.h>

#include "platform/shared/frame_grid.h"

namespace kvelt::sdl {
namespace {

using std::chrono::milliseconds;

struct GridCase {
    int lastFrameMs;
    int nowMs;
    int expectedMs;
};

class FrameGridRule : public testing::TestWithParam<GridCase> {};

// A 16 ms refresh from 100 ms: refreshes start at 100, 116, 132, 148.
INSTANTIATE_TEST_SUITE_P(
    Refreshes, FrameGridRule,
    testing::Values(GridCase{100, 105, 116},   // the first frame's refresh is taken
                    GridCase{100, 116, 116},   // a new refresh: at once
                    GridCase{117, 131, 132},   // a bat frame early in a refresh puts the ball off to the next
                    GridCase{131, 132, 132},   // a frame late in the last refresh holds nothing back
                    GridCase{105, 140, 140},   // nothing shown for a while: at once
                    GridCase{132, 132, 148})); // two changes at one moment share the frame

TEST_P(FrameGridRule, GivesTheEarliestFrame) {
    const FrameGrid grid{milliseconds(100), milliseconds(16)};
    const GridCase c = GetParam();
    EXPECT_EQ(grid.NextFrameAt(milliseconds(c.lastFrameMs), milliseconds(c.nowMs)), milliseconds(c.expectedMs))
        << "last frame at " << c.lastFrameMs << " ms, asked at " << c.nowMs << " ms";
}

struct RefreshCase {
    int reported;
    int used;
};

class ReportedRefresh : public testing::TestWithParam<RefreshCase> {};

INSTANTIATE_TEST_SUITE_P(Rates, ReportedRefresh,
                         testing::Values(RefreshCase{0, 60}, RefreshCase{-75, 60}, RefreshCase{1, 60},
                                         RefreshCase{23, 60}, RefreshCase{24, 24}, RefreshCase{59, 59},
                                         RefreshCase{144, 144}, RefreshCase{500, 500}, RefreshCase{501, 60},
                                         RefreshCase{100000, 60}));

TEST_P(ReportedRefresh, IsTrustedOnlyInsideWhatScreensRunAt) {
    EXPECT_EQ(UsableRefreshRate(GetParam().reported), GetParam().used) << "reported " << GetParam().reported << " Hz";
}

}  // namespace
}  // namespace kvelt::sdl
