// SPDX-License-Identifier: MIT
// A horizontal slider control. Change runs whenever Value changes, also when
// the program sets it; the runtime raises it from mouse input between ticks.
#pragma once

#include <cstdint>
#include <functional>

namespace kvelt {

class Slider {
public:
    // Twips from the top-left corner of the form.
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;

    std::function<void()> Change;

    std::int32_t Min() const { return min_; }
    std::int32_t Max() const { return max_; }
    std::int32_t Value() const { return value_; }

    // The range is never empty: a Min above Max lifts Max to it, a Max below
    // Min lowers Min to it. Value is kept inside the range, and a value that
    // this moves raises Change like any other.
    void SetMin(std::int32_t min);
    void SetMax(std::int32_t max);
    // Clamped into [Min, Max]; raises Change once if the value changed.
    void SetValue(std::int32_t value);

private:
    void Clamp();

    // The control's defaults, until the program sets them.
    std::int32_t min_ = 0;
    std::int32_t max_ = 10;
    std::int32_t value_ = 0;
};

}  // namespace kvelt
