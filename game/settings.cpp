#include "game/settings.h"

#include "platform/numbers.h"

namespace kvelt {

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
    c.rightBatSlider.Top = toSingle(double{services.ScreenHeight()} - 1500 - c.rightBatSlider.Height);
    // Max before Min, and both before Value.
    c.rightBatSlider.SetMax(fieldHeight);
    c.rightBatSlider.SetMin(500);
    c.rightBatSlider.SetValue(1500);
    // Once more straight from the slider, so the bat ends at its final value
    // whichever of the range changes raised events.
    c.rightBat.Height = static_cast<float>(c.rightBatSlider.Value());

    c.leftBatSlider.Left = c.leftBat.Left;
    c.leftBatSlider.Top = toSingle(double{services.ScreenHeight()} - 1500 - c.leftBatSlider.Height);
    c.leftBatSlider.SetMax(fieldHeight);
    c.leftBatSlider.SetMin(500);
    c.leftBatSlider.SetValue(1500);
    c.leftBat.Height = static_cast<float>(c.leftBatSlider.Value());

    // The slider's design value is not 40, so this raises the change event
    // that gives the ball timer its starting interval.
    c.ballIntervalSlider.SetValue(40);
}

}  // namespace kvelt
