// SPDX-License-Identifier: MIT
// Finger events to held keys and slider drags.
#include "platform/sdl/fingers.h"

#include <SDL.h>

#include <cmath>

#include "platform/sdl/display.h"

namespace kvelt::sdl {

namespace {

// One name for a finger across touch devices: SDL numbers fingers within
// each device.
std::int64_t FingerOf(const SDL_TouchFingerEvent& touch) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(touch.touchId) << 20U) ^ touch.fingerId;
}

}  // namespace

bool FingerInput::OnEvent(const Form& form, const Display& display, SliderPointer& sliders, const SDL_Event& event) {
    if (event.type != SDL_FINGERDOWN && event.type != SDL_FINGERMOTION && event.type != SDL_FINGERUP) {
        return false;
    }
    const SDL_TouchFingerEvent& touch = event.tfinger;
    // SDL gives a finger's place as a fraction of the window.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(display.Window(), &width, &height);
    PointerEvent pointer{.x = static_cast<int>(std::floor(touch.x * static_cast<float>(width))),
                         .y = static_cast<int>(std::floor(touch.y * static_cast<float>(height)))};
    display.ToFrame(pointer.x, pointer.y);
    const PixelScale& scale = display.Scale();
    const std::int64_t finger = FingerOf(touch);
    switch (event.type) {
        case SDL_FINGERDOWN:
            if (OnSlider(form, scale, pointer.x, pointer.y)) {
                // A second finger on a slider while one drags does nothing.
                if (!onSlider_) {
                    onSlider_ = finger;
                    pointer.kind = PointerEvent::Kind::Press;
                    sliders.Handle(form, scale, pointer);
                }
                break;
            }
            field_.Down(finger, scale.ToTwips(pointer.x), scale.ToTwips(pointer.y), display.ScreenWidthTwips());
            break;
        case SDL_FINGERMOTION:
            if (onSlider_ == finger) {
                pointer.held = true;
                sliders.Handle(form, scale, pointer);
            } else {
                field_.Move(finger, scale.ToTwips(pointer.y));
            }
            break;
        default:
            if (onSlider_ == finger) {
                onSlider_.reset();
                pointer.kind = PointerEvent::Kind::Release;
                sliders.Handle(form, scale, pointer);
            } else {
                field_.Up(finger);
            }
            break;
    }
    return true;
}

}  // namespace kvelt::sdl
