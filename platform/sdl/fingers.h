// SPDX-License-Identifier: MIT
// Fingers on a touch screen, as SDL reports them: a finger on either half
// of the field holds that bat's key towards it, and a finger put down on a
// slider works it as the mouse's button does.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/form.h"
#include "platform/shared/finger_keys.h"
#include "platform/shared/slider_view.h"

union SDL_Event;

namespace kvelt::sdl {

class Display;

class FingerInput {
public:
    // Called by Input for SDL's finger events; returns whether the event
    // was one.
    bool OnEvent(const Form& form, const Display& display, SliderPointer& sliders, const SDL_Event& event);

    // Whether a finger on the field holds the key, for the bats where they
    // stand now.
    bool Holds(std::int32_t virtualKey, const Form& form) const { return field_.Holds(virtualKey, form); }

private:
    // The fingers on the field, decided as in the browser.
    Fingers field_;
    // The finger dragging a slider, which plays no bat.
    std::optional<std::int64_t> onSlider_;
};

}  // namespace kvelt::sdl
