// SPDX-License-Identifier: MIT
// The three settings sliders: the right bat's height, the left bat's height
// and the ball timer's interval. The game keeps no copy of their values;
// each change writes straight into the control it sets.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "platform/shape.h"
#include "platform/slider.h"
#include "platform/timer.h"

namespace kvelt {

struct SettingsControls {
    Slider& rightBatSlider;
    Slider& leftBatSlider;
    Slider& ballIntervalSlider;
    Shape& rightBat;
    Shape& leftBat;
    Timer& ballTimer;
};

// Binds the three change handlers. Called once, when the form is built.
void BindSettings(const SettingsControls& controls);

// Places the bat sliders below the field and gives the sliders their
// starting values, which through the change handlers sets both bats to
// 1500 twips and the ball timer to 40 ms. Called once, as start-up's last
// step, after the bats are placed and the field lines drawn.
void SetUpSettings(const SettingsControls& controls, Services& services, std::int16_t fieldTop,
                   std::int16_t fieldBottom);

}  // namespace kvelt
