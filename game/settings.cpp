// SPDX-License-Identifier: MIT
// The settings sliders: their change handlers and their start-up values.
#include "game/settings.h"

#include "platform/numbers.h"

namespace kvelt {

namespace {

constexpr std::int32_t kShortestBat = 500;   // twips
constexpr std::int32_t kStartBat = 1500;     // twips
constexpr std::int32_t kStartInterval = 40;  // ms between ball ticks
constexpr double kSliderBottomAbove = 1500;  // twips above the screen's bottom

// What both bat sliders share once their Left is set: their place below the
// field, their range and the bat's starting height.
void SetUpBatSlider(Slider& slider, Shape& bat, Services& services, std::int16_t fieldHeight) {
    slider.Top = toSingle(double{services.ScreenHeight()} - kSliderBottomAbove - slider.Height);
    // Max before Min, and both before Value.
    slider.SetMax(fieldHeight);
    slider.SetMin(kShortestBat);
    slider.SetValue(kStartBat);
    // Once more straight from the slider, so the bat ends at its final value
    // whichever of the range changes raised events.
    bat.Height = static_cast<float>(slider.Value());
}

}  // namespace

void BindSettings(const SettingsControls& c) {
    c.rightBatSlider.Change = [&slider = c.rightBatSlider, &bat = c.rightBat] {
        bat.Height = static_cast<float>(slider.Value());
    };
    c.leftBatSlider.Change = [&slider = c.leftBatSlider, &bat = c.leftBat] {
        bat.Height = static_cast<float>(slider.Value());
    };
    c.ballIntervalSlider.Change = [&slider = c.ballIntervalSlider, &timer = c.ballTimer] {
        timer.SetInterval(slider.Value());
    };
}

void SetUpSettings(const SettingsControls& c, Services& services, std::int16_t fieldTop,
                   std::int16_t fieldBottom) {
    // The bat sliders' range is the field's height, a 16-bit difference.
    const auto fieldHeight = static_cast<std::int16_t>(fieldBottom - fieldTop);

    // Its right edge one bat width left of the right bat's left edge.
    c.rightBatSlider.Left = toSingle(double{c.rightBat.Left} - c.rightBat.Width - c.rightBatSlider.Width);
    SetUpBatSlider(c.rightBatSlider, c.rightBat, services, fieldHeight);
    c.leftBatSlider.Left = c.leftBat.Left;
    SetUpBatSlider(c.leftBatSlider, c.leftBat, services, fieldHeight);

    // The slider's design value is not this, so setting it raises the change
    // event that gives the ball timer its starting interval.
    c.ballIntervalSlider.SetValue(kStartInterval);
}

}  // namespace kvelt
