// SPDX-License-Identifier: MIT
// The slider control: Change once for every change of Value, whoever makes
// it, and a range that keeps Value inside it.
#include <gtest/gtest.h>

#include "platform/slider.h"

namespace kvelt {
namespace {

class SliderTest : public testing::Test {
protected:
    void SetUp() override {
        slider.Change = [this] { changes.push_back(slider.Value()); };
    }

    Slider slider;
    std::vector<std::int32_t> changes;  // the value each Change saw
};

TEST_F(SliderTest, StartsAtTheControlsDefaults) {
    EXPECT_EQ(slider.Min(), 0);
    EXPECT_EQ(slider.Max(), 10);
    EXPECT_EQ(slider.Value(), 0);
}

TEST_F(SliderTest, ChangeRunsOncePerChangeOfValue) {
    slider.SetValue(3);
    slider.SetValue(3);
    slider.SetValue(7);
    slider.SetValue(7);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{3, 7}));
}

TEST_F(SliderTest, ValueIsClampedIntoTheRange) {
    slider.SetValue(25);
    slider.SetValue(11);  // clamps to the same 10: no change
    slider.SetValue(-4);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{10, 0}));
}

TEST_F(SliderTest, NarrowingTheRangeMovesValueAndRaisesChange) {
    slider.SetValue(8);
    slider.SetMax(5);
    slider.SetMin(2);  // 5 is already inside
    slider.SetMax(100);
    slider.SetMin(50);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{8, 5, 50}));
    EXPECT_EQ(slider.Min(), 50);
    EXPECT_EQ(slider.Max(), 100);
}

TEST_F(SliderTest, MinAboveMaxLiftsMax) {
    slider.SetMin(20);
    EXPECT_EQ(slider.Min(), 20);
    EXPECT_EQ(slider.Max(), 20);
    EXPECT_EQ(slider.Value(), 20);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{20}));
}

TEST_F(SliderTest, MaxBelowMinLowersMin) {
    slider.SetMin(5);
    slider.SetValue(8);
    slider.SetMax(-3);
    EXPECT_EQ(slider.Min(), -3);
    EXPECT_EQ(slider.Max(), -3);
    EXPECT_EQ(slider.Value(), -3);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{5, 8, -3}));
}

TEST(Slider, NoHandlerIsNoError) {
    Slider slider;
    slider.SetValue(4);
    EXPECT_EQ(slider.Value(), 4);
}

}  // namespace
}  // namespace kvelt
