// SPDX-License-Identifier: MIT
// Fingers as held keys: the bat of the half a finger came down in follows
// it through the real bat tick, at the rules' pace, and rests under it.
#include "platform/shared/finger_keys.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/game_keys.h"
#include "tests/unit/fixture.h"

namespace kvelt {
namespace {

TEST(FingerKeys, KeyTowardsAFingerOutsideAQuarterOfTheBat) {
    const Shape bat{0, 2000, 105, 1600};  // centre 2800, a quarter 400
    struct Case {
        double y;
        std::optional<std::int32_t> key;
    };
    for (const Case& c : {Case{2399, vk::A}, Case{2400, std::nullopt}, Case{2800, std::nullopt},
                          Case{3200, std::nullopt}, Case{3201, vk::Y}, Case{100, vk::A}, Case{9000, vk::Y}}) {
        EXPECT_EQ(KeyTowards(BatSide::Left, bat, c.y), c.key) << "finger at " << c.y;
    }
    EXPECT_EQ(KeyTowards(BatSide::Right, bat, 100), vk::Up);
    EXPECT_EQ(KeyTowards(BatSide::Right, bat, 9000), vk::Down);
}

// Bat ticks with the keys the fingers hold; returns each tick's bat tops.
std::vector<float> Ticks(test::LoadedForm& loaded, const Fingers& fingers, const Shape& bat, int ticks) {
    std::vector<float> tops;
    for (int i = 0; i < ticks; ++i) {
        for (const std::int32_t key : {vk::Up, vk::Down, vk::A, vk::Y}) {
            loaded.services.Hold(key, fingers.Holds(key, loaded.form));
        }
        loaded.form.BatTick();
        tops.push_back(bat.Top);
    }
    return tops;
}

TEST(FingerKeys, TheBatOfTheFingersHalfFollowsItAndRests) {
    test::LoadedForm loaded;
    Form1& form = loaded.form;
    const double width = loaded.services.ScreenWidth();
    ASSERT_EQ(form.Bat(BatSide::Left), &form.Shape4);
    ASSERT_EQ(form.Bat(BatSide::Right), &form.Shape3);
    Fingers fingers;
    const float rightStart = form.Shape3.Top;
    // A finger on the left half, well above the left bat.
    fingers.Down(1, width / 4, 2000, width);
    const std::vector<float> tops = Ticks(loaded, fingers, form.Shape4, 120);
    // 100 twips a tick, as the key moves it, until its centre is within a
    // quarter of its height of the finger, then not at all.
    for (std::size_t i = 1; i < tops.size(); ++i) {
        const float step = tops[i - 1] - tops[i];
        EXPECT_TRUE(step == 100 || step == 0) << "tick " << i << " moved " << step;
    }
    const double centre = double{form.Shape4.Top} + form.Shape4.Height / 2;
    EXPECT_LE(std::abs(centre - 2000), form.Shape4.Height / 4);
    EXPECT_EQ(tops[tops.size() - 1], tops[tops.size() - 20]) << "at rest";
    EXPECT_EQ(form.Shape3.Top, rightStart) << "the other bat stays";

    // The finger slides down below the field, and a second finger comes down
    // on the right half above it: both bats move at once.
    fingers.Move(1, 14000);
    fingers.Down(2, width * 0.9, 600, width);
    Ticks(loaded, fingers, form.Shape4, 150);
    EXPECT_EQ(form.Shape4.Top, loaded.form.state.fieldBottom - form.Shape4.Height + 100) << "left bat at the bottom";
    EXPECT_EQ(form.Shape3.Top, loaded.form.state.fieldTop - 100) << "right bat at the top";

    // Lifted: nothing held.
    fingers.Up(1);
    fingers.Up(2);
    EXPECT_FALSE(fingers.Any());
    for (const std::int32_t key : {vk::Up, vk::Down, vk::A, vk::Y}) {
        EXPECT_FALSE(fingers.Holds(key, form));
    }
}

}  // namespace
}  // namespace kvelt
