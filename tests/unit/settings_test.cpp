// SPDX-License-Identifier: MIT
// The settings sliders: where start-up puts them, the values it gives them
// through their change events, and what moving them does during play.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fixture.h"

namespace kvelt {
namespace {

struct Screen {
    float width;
    float height;
    std::int32_t fieldHeight;  // the bat sliders' maximum
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class SettingsAfterStartUp : public testing::TestWithParam<Screen> {};

INSTANTIATE_TEST_SUITE_P(Screens, SettingsAfterStartUp,
                         testing::Values(Screen{28800, 16200, 13700}, Screen{19205, 12345.5F, 9846}));

void ExpectSlider(const Slider& slider, float left, float top, std::int32_t min, std::int32_t max,
                  std::int32_t value) {
    EXPECT_EQ(slider.Left, left);
    EXPECT_EQ(slider.Top, top);
    EXPECT_EQ(slider.Width, 1800);
    EXPECT_EQ(slider.Height, 300);
    EXPECT_EQ(slider.Min(), min);
    EXPECT_EQ(slider.Max(), max);
    EXPECT_EQ(slider.Value(), value);
}

TEST_P(SettingsAfterStartUp, SlidersSitBelowTheFieldWithTheirStartValues) {
    const Screen screen = GetParam();
    test::LoadedForm loaded(screen.width, screen.height);
    const Form1& form = loaded.form;

    {
        SCOPED_TRACE("Slider1: its right edge one bat width left of the right bat");
        ExpectSlider(form.Slider1, screen.width - 505 - 1800, screen.height - 1800, 500, screen.fieldHeight, 1500);
    }
    {
        SCOPED_TRACE("Slider2: level with the left bat");
        ExpectSlider(form.Slider2, 400, screen.height - 1800, 500, screen.fieldHeight, 1500);
    }
    {
        SCOPED_TRACE("Slider3: left at its design place");
        ExpectSlider(form.Slider3, 90, 105, 1, 100, 40);
    }
    EXPECT_EQ(form.Shape3.Height, 1500);
    EXPECT_EQ(form.Shape4.Height, 1500);
    EXPECT_EQ(form.Timer1.Interval(), 20);
    EXPECT_EQ(form.Timer2.Interval(), 40);
}

TEST(Settings, BallTimerIsDesignedAtTwentyMilliseconds) {
    HeadlessServices services(28800, 16200);
    Form1 form(services);
    EXPECT_EQ(form.Timer2.Interval(), 20);
    EXPECT_NE(form.Slider3.Value(), 40);
}

// Wraps a slider's change handler to record the value each event sees.
void Record(Slider& slider, std::vector<std::int32_t>& seen, bool passOn = true) {
    slider.Change = [&slider, &seen, passOn, handler = slider.Change] {
        seen.push_back(slider.Value());
        if (passOn) {
            handler();
        }
    };
}

TEST(Settings, SetUpRaisesTheChangeEvents) {
    HeadlessServices services(28800, 16200);
    Form1 form(services);
    std::vector<std::int32_t> right, left, interval;
    Record(form.Slider1, right);
    Record(form.Slider2, left);
    Record(form.Slider3, interval);

    form.Load();

    // Setting Min moves each bat slider's default value 0 into the new range,
    // which raises an event of its own before the value 1500 is set.
    EXPECT_EQ(right, (std::vector<std::int32_t>{500, 1500}));
    EXPECT_EQ(left, (std::vector<std::int32_t>{500, 1500}));
    EXPECT_EQ(interval, std::vector<std::int32_t>{40});
    EXPECT_EQ(form.Timer2.Interval(), 40);
}

TEST(Settings, BatsTakeTheSlidersValuesEvenWithoutTheirEvents) {
    // With the handlers muted, the bats still end at the sliders' values, and
    // the ball timer, which only the event sets, keeps its design interval.
    HeadlessServices services(28800, 16200);
    Form1 form(services);
    std::vector<std::int32_t> right, left, interval;
    Record(form.Slider1, right, false);
    Record(form.Slider2, left, false);
    Record(form.Slider3, interval, false);

    form.Load();

    EXPECT_EQ(form.Shape3.Height, 1500);
    EXPECT_EQ(form.Shape4.Height, 1500);
    EXPECT_EQ(interval.size(), 1U);
    EXPECT_EQ(form.Timer2.Interval(), 20);
}

struct BatSliderCase {
    Slider Form1::*slider;
    Shape Form1::*bat;
};

void PrintTo(const BatSliderCase& c, std::ostream* os) { *os << (c.slider == &Form1::Slider1 ? "Slider1" : "Slider2"); }

class BatSlider : public testing::TestWithParam<BatSliderCase> {};

INSTANTIATE_TEST_SUITE_P(BothBats, BatSlider,
                         testing::Values(BatSliderCase{&Form1::Slider1, &Form1::Shape3},
                                         BatSliderCase{&Form1::Slider2, &Form1::Shape4}));

TEST_P(BatSlider, FieldTallBatIsBroughtBackByTheNextBatTick) {
    test::LoadedForm loaded;
    Form1& form = loaded.form;
    Slider& slider = form.*GetParam().slider;
    Shape& bat = form.*GetParam().bat;
    const float top = bat.Top;

    slider.SetValue(slider.Max());
    EXPECT_EQ(bat.Height, 14200 - 500);
    EXPECT_EQ(bat.Top, top);  // grows downwards until the bat tick

    form.BatTick();
    EXPECT_EQ(bat.Top, 500);
    EXPECT_EQ(bat.Top + bat.Height, 14200);

    slider.SetValue(slider.Min());
    EXPECT_EQ(bat.Height, 500);
}

TEST(Settings, IntervalSliderSetsTheBallTimer) {
    test::LoadedForm loaded;
    Form1& form = loaded.form;
    struct Step {
        std::int32_t set;
        std::int32_t interval;
    };
    // Out of range values are clamped, so the interval is never 0.
    for (const Step step : {Step{1, 1}, Step{100, 100}, Step{0, 1}, Step{101, 100}, Step{55, 55}}) {
        form.Timer2.TakeRestart();
        form.Slider3.SetValue(step.set);
        EXPECT_EQ(form.Timer2.Interval(), step.interval) << "set " << step.set;
        EXPECT_TRUE(form.Timer2.TakeRestart()) << "set " << step.set;
    }
}

}  // namespace
}  // namespace kvelt
