// SPDX-License-Identifier: MIT
// The one voice: a new clip replaces the one playing and starts from its
// first sample; the end of a clip, or no clip, is silence.
#include "platform/shared/sound_voice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvelt::Clip;
using kvelt::Voice;

// Mixes `samples` samples into a buffer that starts out as garbage, so
// silence has to be written, not assumed.
std::vector<float> Pull(Voice& voice, std::size_t samples) {
    std::vector<float> out(samples, 99.0f);
    voice.Mix(out);
    return out;
}

class VoiceTest : public testing::Test {
protected:
    Voice voice_;
    const Clip first_{{1, 2, 3, 4, 5}};
    const Clip second_{{10, 20, 30}};
};

TEST_F(VoiceTest, SilentWhenNothingPlays) {
    EXPECT_FALSE(voice_.AtStart());
    EXPECT_FALSE(voice_.Playing());
    EXPECT_EQ(Pull(voice_, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(VoiceTest, PlaysAcrossBuffersThenFallsSilent) {
    voice_.Start(&first_);
    EXPECT_EQ(Pull(voice_, 3), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(voice_.Playing());
    EXPECT_EQ(Pull(voice_, 4), (std::vector<float>{4, 5, 0, 0}));
    EXPECT_FALSE(voice_.Playing());
    EXPECT_EQ(Pull(voice_, 2), (std::vector<float>{0, 0}));
}

TEST_F(VoiceTest, NewClipRestartsFromItsBeginningAndTheFirstIsGone) {
    voice_.Start(&first_);
    Pull(voice_, 2);
    voice_.Start(&second_);
    EXPECT_EQ(Pull(voice_, 5), (std::vector<float>{10, 20, 30, 0, 0}));
    EXPECT_EQ(Pull(voice_, 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(VoiceTest, SameClipAgainStartsOver) {
    voice_.Start(&first_);
    Pull(voice_, 4);
    voice_.Start(&first_);
    EXPECT_EQ(Pull(voice_, 6), (std::vector<float>{1, 2, 3, 4, 5, 0}));
}

TEST_F(VoiceTest, StartingNothingSilencesTheClipPlaying) {
    voice_.Start(&first_);
    Pull(voice_, 1);
    voice_.Start(nullptr);
    EXPECT_EQ(Pull(voice_, 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(VoiceTest, AtStartUntilTheFirstSampleIsHandedOut) {
    voice_.Start(&second_);
    EXPECT_TRUE(voice_.AtStart());
    Pull(voice_, 1);
    EXPECT_FALSE(voice_.AtStart());
    voice_.Start(&second_);
    EXPECT_TRUE(voice_.AtStart());
}

}  // namespace
