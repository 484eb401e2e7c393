// SPDX-License-Identifier: MIT
// The screen the game sees: 1440 / dpi twips to a pixel; a screen too tall
// for the 16-bit field is seen shrunk by a whole factor, one under 4000
// twips tall is seen as 4000 tall, and every other screen as it is.
#include <gtest/gtest.h>

#include "platform/shared/screen_scale.h"

namespace kvelt::sdl {
namespace {

struct ScaleCase {
    int pixelHeight;
    double dpi;
    double factor;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.pixelHeight << " px tall at " << c.dpi << " dpi"; }

class ScreenScale : public testing::TestWithParam<ScaleCase> {};

INSTANTIATE_TEST_SUITE_P(
    Heights, ScreenScale,
    testing::Values(ScaleCase{1080, 96, 1}, ScaleCase{2317, 96, 1}, ScaleCase{2318, 96, 2},
                    ScaleCase{4635, 96, 2}, ScaleCase{4636, 96, 3},
                    // The shortest screen played as it is: 267 px is 4005 twips.
                    ScaleCase{267, 96, 1}, ScaleCase{266, 96, 3990.0 / 4000}, ScaleCase{1, 96, 15.0 / 4000},
                    // At 200 % a pixel is 7.5 twips: a 4K screen fits as it is.
                    ScaleCase{2160, 192, 1}, ScaleCase{4635, 192, 1}, ScaleCase{4636, 192, 2},
                    ScaleCase{533, 192, 3997.5 / 4000},
                    // At 150 %, 10 twips.
                    ScaleCase{400, 144, 1}, ScaleCase{399, 144, 3990.0 / 4000}));

TEST_P(ScreenScale, GivesTheFactorTheGameSeesTheScreenBy) {
    const ScaleCase& c = GetParam();
    EXPECT_DOUBLE_EQ(DisplayPixelsPerScreenPixel(c.pixelHeight, c.dpi), c.factor)
        << c.pixelHeight << " px tall at " << c.dpi << " dpi";
}

TEST(ScreenScale, ScalesOnlyWhereTheFieldWouldNotFitOrNotHoldTheBats) {
    // The field runs from 500 twips to the height in twips minus 2000: it
    // must fit 16 bits and hold the 1500-twip bats of start-up, and a screen
    // that already does is seen as it is.
    for (const double dpi : {96.0, 120.0, 144.0, 192.0, 288.0}) {
        for (int height = 1; height <= 10000; ++height) {
            const double factor = DisplayPixelsPerScreenPixel(height, dpi);
            const double asIs = height * TwipsPerPixel(dpi);
            const double seen = asIs / factor;
            ASSERT_LE(seen - 2000, 32767) << height << " px tall at " << dpi << " dpi";
            ASSERT_GE(seen - 2000 - 500, 1500 - 1e-9) << height << " px tall at " << dpi << " dpi";
            if (asIs >= 4000 && asIs - 2000 <= 32767) {
                ASSERT_EQ(factor, 1) << height << " px tall at " << dpi << " dpi";
            }
        }
    }
}

}  // namespace
}  // namespace kvelt::sdl
