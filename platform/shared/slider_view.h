// SPDX-License-Identifier: MIT
// The sliders on screen: what each shows, where its parts lie in pixels, how
// it is painted, and the mouse on it. A press anywhere on a track moves the
// thumb there and starts a drag; the wheel steps the slider under the
// pointer. Each change of value goes through Slider::SetValue, which runs the
// change handler once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/shared/picture.h"
#include "platform/form.h"
#include "platform/slider.h"

namespace kvelt {

// What a slider shows; compared frame to frame to find what changed.
struct SliderLook {
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Value = 0;

    static SliderLook Of(const Slider& slider);
    friend bool operator==(const SliderLook&, const SliderLook&) = default;
};

// The pixel box the slider covers: what a change of it must repaint.
PixelRect BoundsOf(const SliderLook& slider, const PixelScale& scale);

// A track with tick marks and a thumb at the value, clipped to `clip`.
void PaintSlider(Picture& picture, const SliderLook& slider, const PixelScale& scale, const PixelRect& clip);

// Where along a slider's track a pixel column lies, as a value in its range:
// the inverse of where the thumb is drawn.
std::int32_t SliderValueAt(const SliderLook& slider, const PixelScale& scale, int pixelX);

// Whether a point in the frame's pixels lies on one of the form's sliders:
// where a finger coming down works a slider rather than a bat.
bool OnSlider(const Form& form, const PixelScale& scale, int x, int y);

// A pointer's event as a runtime hands it over, in the frame's pixels: the
// mouse's main button, or a finger, which presses, drags and lifts as the
// button does.
struct PointerEvent {
    enum class Kind { Press, Move, Release, Wheel };
    Kind kind = Kind::Move;
    int x = 0;
    int y = 0;
    // For Move: whether the main button (or the finger) is down.
    bool held = false;
    // For Wheel: notches, positive away from the player (raises the value).
    int notches = 0;
};

// The pointer on the form's sliders. The runtime hands it every event of
// the main button and the wheel; it holds the one drag in progress.
class SliderPointer {
public:
    void Handle(const Form& form, const PixelScale& scale, const PointerEvent& event);

private:
    void Press(const Form& form, const PixelScale& scale, int x, int y);
    void Wheel(const Form& form, const PixelScale& scale, int x, int y, int notches);

    // The slider a press on its track is dragging, by index on the form.
    std::optional<std::size_t> dragging_;
};

}  // namespace kvelt
