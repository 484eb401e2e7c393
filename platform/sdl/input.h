// SPDX-License-Identifier: MIT
// The desktop's input seam: every device that can hold one of the game's
// keys or work a slider enters here, and nowhere else. The rules never
// learn which device held a key: they ask for key states, as they always
// have, and get the keyboard's state joined with the other devices'.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/form.h"
#include "platform/game_keys.h"
#include "platform/shared/slider_view.h"

union SDL_Event;

namespace kvelt::sdl {

class Display;
class FingerInput;
class Keyboard;
class PadInput;

class Input {
public:
    // Reads the layout of the display's keyboard and starts following it.
    explicit Input(const Display& display);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Called by the loop for each event it takes from SDL's queue that is
    // not its own; returns whether the event was input's (key map, mouse,
    // a pad coming or going, a finger). The mouse and a finger work the
    // sliders at once, between ticks, as a click does on any control.
    bool OnEvent(const Form& form, const SDL_Event& event);

    // Called by the loop once per pass, after its events are taken and
    // before the pass's due ticks run: the pads are read here, and the
    // fingers' keys found against the bats' places as the ticks will see
    // them. The keyboard needs nothing here: SDL's key state is as of the
    // latest event pump.
    void BeforeTicks(const Form& form);

    // Called by the loop after the sound thread has started SDL's audio,
    // when window-system events may have been off for a moment: the
    // keyboard's layout group is read again.
    void CatchUpWithTheLayout();

    // Services::GetAsyncKeyState: bit 15 set while any device holds the key.
    std::int16_t KeyState(std::int32_t virtualKey) const;

private:
    const Display& display_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<PadInput> pads_;
    std::unique_ptr<FingerInput> fingers_;
    SliderPointer sliders_;
    // Whether the pads or fingers hold each of the game's keys (by its place
    // in kGameKeys), as of the latest BeforeTicks.
    std::array<bool, kGameKeys.size()> held_{};
};

}  // namespace kvelt::sdl
