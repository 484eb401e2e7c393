// SPDX-License-Identifier: MIT
// The seeded generator behind the serve: repeatable from a seed, within
// [0, 1), and with every bit of the seed mattering.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/shared/random.h"

namespace kvelt {
namespace {

float FirstDraw(float seed) {
    SeededRandom random;
    random.Seed(seed);
    return random.Next();
}

TEST(SeededRandom, SameSeedRepeatsTheSequence) {
    SeededRandom first;
    SeededRandom second;
    first.Seed(43200.5F);
    second.Next();  // state left over from earlier draws does not count
    second.Seed(43200.5F);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(first.Next(), second.Next()) << "draw " << i;
    }
}

TEST(SeededRandom, DrawsStayBelowOne) {
    SeededRandom random;
    random.Seed(0.0F);
    float lowest = 1;
    float highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const float r = random.Next();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, 0.0F);
    EXPECT_LT(lowest, 0.001F);
    EXPECT_LT(highest, 1.0F);
    EXPECT_GT(highest, 0.999F);
}

TEST(SeededRandom, SeedsOneUlpApartGiveUnrelatedFirstDraws) {
    // Neighbouring seeds should land in the same fourteenth of [0, 1) about
    // one time in fourteen, as unrelated draws would.
    constexpr int kPairs = 14000;
    float seed = 86000;
    int same = 0;
    for (int i = 0; i < kPairs; ++i) {
        const float next = std::nextafter(seed, 1e9F);
        const float a = FirstDraw(seed);
        const float b = FirstDraw(next);
        EXPECT_NE(a, b) << "seeds " << seed << " and the next float";
        same += std::floor(a * 14.0) == std::floor(b * 14.0) ? 1 : 0;
        seed = next;
    }
    EXPECT_NEAR(same, kPairs / 14, kPairs / 14 * 0.15);
}

}  // namespace
}  // namespace kvelt
