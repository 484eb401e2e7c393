// SPDX-License-Identifier: MIT
// The keyboard, the mouse, the pads and the fingers, as the loop hands
// them over.
#include "platform/sdl/input.h"

#include <SDL.h>

#include <optional>

#include "platform/sdl/display.h"
#include "platform/sdl/fingers.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/pads.h"

namespace kvelt::sdl {

namespace {

// The main button's events and the wheel's, in the frame's pixels; nothing
// for another button, nor for the mouse that SDL makes of a finger, which
// comes as its own events too.
std::optional<PointerEvent> PointerOf(const Display& display, const SDL_Event& event) {
    PointerEvent pointer;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) {
                return std::nullopt;
            }
            pointer.kind = event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Press : PointerEvent::Kind::Release;
            pointer.x = event.button.x;
            pointer.y = event.button.y;
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                return std::nullopt;
            }
            pointer.x = event.motion.x;
            pointer.y = event.motion.y;
            // The button state comes from the motion event itself, so a drag needs no memory of an
            // earlier press here. The kind keeps its default, as motion sets none.
            pointer.held = (event.motion.state & SDL_BUTTON_LMASK) != 0;
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which == SDL_TOUCH_MOUSEID) {
                return std::nullopt;
            }
            pointer.kind = PointerEvent::Kind::Wheel;
            pointer.x = event.wheel.mouseX;
            pointer.y = event.wheel.mouseY;
            // SDL reports a flipped wheel with its sign reversed, so a y of -1 with that direction
            // counts as 1 notch, the same as an unflipped 1.
            pointer.notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            break;
        default:
            return std::nullopt;
    }
    // Converts both coordinates in place, from the window's to the frame's, for the wheel's
    // position as well as the button's.
    display.ToFrame(pointer.x, pointer.y);
    return pointer;
}

}  // namespace

Input::Input(const Display& display)
    : display_(display),
      keyboard_(std::make_unique<Keyboard>(display.Window())),
      pads_(std::make_unique<PadInput>()),
      fingers_(std::make_unique<FingerInput>()) {}

// Defined here because the unique_ptr members need the complete Keyboard, PadInput and FingerInput
// to delete them.
Input::~Input() = default;

bool Input::OnEvent(const Form& form, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYMAPCHANGED:
        case SDL_SYSWMEVENT:
            keyboard_->OnEvent(event);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            if (const auto pointer = PointerOf(display_, event)) {
                sliders_.Handle(form, display_.Scale(), *pointer);
            }
            // Mouse events count as handled even when PointerOf turned them down, so they don't
            // reach the pads or the fingers.
            return true;
        default:
            // The fingers see only what the pads did not take; false means that neither wanted the
            // event.
            return pads_->OnEvent(event) || fingers_->OnEvent(form, display_, sliders_, event);
    }
}

// Takes one snapshot of pads and fingers for KeyState to read, so both stay the same until the
// next call. The pads' own BeforeTicks must run before they are asked what they hold.
void Input::BeforeTicks(const Form& form) {
    pads_->BeforeTicks();
    for (std::size_t i = 0; i < kGameKeys.size(); ++i) {
        const std::int32_t key = kGameKeys[i].virtualKey;
        held_[i] = pads_->Holds(key) || fingers_->Holds(key, form);
    }
}

void Input::CatchUpWithTheLayout() { keyboard_->CatchUp(); }

std::int16_t Input::KeyState(std::int32_t virtualKey) const {
    for (std::size_t i = 0; i < kGameKeys.size(); ++i) {
        if (kGameKeys[i].virtualKey == virtualKey && held_[i]) {
            // -32768 is 0x8000 in 16 bits: only the top bit is set, which is how Windows marks a
            // key as down.
            return static_cast<std::int16_t>(-32768);
        }
    }
    // A game key that neither pad nor finger holds, and a key outside kGameKeys, is left to the
    // keyboard.
    return keyboard_->KeyState(virtualKey);
}

}  // namespace kvelt::sdl
