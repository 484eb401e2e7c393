// SPDX-License-Identifier: MIT
// The slider's range and value rules, and when Change runs.
#include "platform/slider.h"

#include <algorithm>

namespace kvelt {

void Slider::SetMin(std::int32_t min) {
    min_ = min;
    max_ = std::max(max_, min_);
    Clamp();
}

void Slider::SetMax(std::int32_t max) {
    max_ = max;
    min_ = std::min(min_, max_);
    Clamp();
}

void Slider::SetValue(std::int32_t value) {
    const std::int32_t clamped = std::clamp(value, min_, max_);
    if (clamped == value_) {
        return;
    }
    value_ = clamped;
    if (Change) {
        Change();
    }
}

void Slider::Clamp() { SetValue(value_); }

}  // namespace kvelt
