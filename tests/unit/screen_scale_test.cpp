// The screen the game sees: a screen too tall for the 16-bit field is seen
// shrunk by a whole factor, one under 480 pixels tall is seen as 480 tall.
#include <gtest/gtest.h>

#include "platform/sdl/screen_scale.h"

namespace kvelt::sdl {
namespace {

struct ScaleCase {
    int pixelHeight;
    double factor;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.pixelHeight << " px tall"; }

class ScreenScale : public testing::TestWithParam<ScaleCase> {};

INSTANTIATE_TEST_SUITE_P(Heights, ScreenScale,
                         testing::Values(ScaleCase{480, 1}, ScaleCase{1080, 1}, ScaleCase{2317, 1},
                                         ScaleCase{2318, 2}, ScaleCase{2880, 2}, ScaleCase{4635, 2},
                                         ScaleCase{4636, 3}, ScaleCase{479, 479.0 / 480}, ScaleCase{240, 0.5},
                                         ScaleCase{1, 1.0 / 480}));

TEST_P(ScreenScale, GivesTheFactorTheGameSeesTheScreenBy) {
    EXPECT_DOUBLE_EQ(DisplayPixelsPerScreenPixel(GetParam().pixelHeight), GetParam().factor)
        << GetParam().pixelHeight << " px tall";
}

TEST(ScreenScale, EveryScreenLeavesAFieldThatFitsAndHoldsTheBats) {
    // The field runs from 500 twips to the height in twips minus 2000: it
    // must fit 16 bits and be taller than the 1500-twip bats of start-up.
    for (int height = 1; height <= 10000; ++height) {
        const double twips = height * kTwipsPerPixel / DisplayPixelsPerScreenPixel(height);
        ASSERT_LE(twips - 2000, 32767) << height << " px tall";
        ASSERT_GT(twips - 2000 - 500, 1500) << height << " px tall";
    }
}

}  // namespace
}  // namespace kvelt::sdl
