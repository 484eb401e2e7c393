// SPDX-License-Identifier: MIT
// The effects the build synthesises, every one on the list: short, free of
// clicks, loud enough to hear without clipping, and the pop lower than the
// bounce.
#include "platform/sdl/sound_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effects_list.h"

namespace {

constexpr int kRate = 48000;

// The left side: both sides of a clip from a mono file are the same.
kvelt::Clip Effect(const std::string& name) {
    const std::string folder = KVELT_BUILD_DIR;
    kvelt::FileStamp stamp;
    const auto clip = kvelt::sdl::LoadClip(kvelt::HostPath(folder, folder + "\\" + name), stamp);
    kvelt::Clip left;
    for (std::size_t i = 0; clip && i < clip->samples.size(); i += kvelt::kClipChannels) {
        left.samples.push_back(clip->samples[i]);
    }
    return left;
}

// Sign changes a second: twice the pitch of a plain tone.
double CrossingsPerSecond(const kvelt::Clip& clip) {
    int crossings = 0;
    for (std::size_t i = 1; i < clip.samples.size(); ++i) {
        if ((clip.samples[i - 1] < 0) != (clip.samples[i] < 0)) ++crossings;
    }
    return crossings * static_cast<double>(kRate) / static_cast<double>(clip.samples.size());
}

class SoundFile : public testing::TestWithParam<std::string> {};

TEST_P(SoundFile, ShortAudibleAndClickFree) {
    const kvelt::Clip clip = Effect(GetParam());
    ASSERT_GT(clip.samples.size(), 0u) << "no playable " << GetParam() << " in the build folder";
    EXPECT_LT(static_cast<double>(clip.samples.size()) / kRate, 0.150);

    const auto& s = clip.samples;
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.95f);

    // Starts and ends at zero and stays near it for the first and last
    // quarter millisecond: a tone cut off or switched on at full strength
    // would be there at its full height.
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
    const std::size_t edge = kRate / 4000;
    for (std::size_t i = 0; i < edge; ++i) {
        EXPECT_LE(std::fabs(s[i]), 0.05f * peak) << "at sample " << i;
        EXPECT_LE(std::fabs(s[s.size() - 1 - i]), 0.05f * peak) << "at sample " << s.size() - 1 - i;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, SoundFile, testing::ValuesIn(kvelt::test::ListedEffects()),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

TEST(SoundFiles, PopIsLowerThanBounce) {
    const double pop = CrossingsPerSecond(Effect("pop.wav"));
    const double bounce = CrossingsPerSecond(Effect("bounce.wav"));
    EXPECT_GT(pop, 2 * 150.0);
    EXPECT_LT(pop, 2 * 400.0);
    EXPECT_GT(bounce, 2 * 800.0);
}

}  // namespace
