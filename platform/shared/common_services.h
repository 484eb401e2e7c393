// SPDX-License-Identifier: MIT
// The services whose answers are the same in every runtime that plays the
// game for real (the desktop's and the browser's): the random source, the
// local time of day, the program folder, the form's focus and the end. A
// runtime derives from it and answers the screen, the keys and the sound
// itself. The headless runtime scripts these too, so it does not.
#pragma once

#include <string>

#include "platform/services.h"
#include "platform/shared/random.h"

namespace kvelt {

class CommonServices : public Services {
public:
    float SecondsSinceMidnight() override;
    void Randomize(float seed) override;
    float Rnd() override;
    const std::string& ProgramFolder() override;
    // The form always has the keyboard while its window or page has it:
    // sliders answer only the pointer and never take the focus. Taking it
    // back from another program or another tab is not the game's to do.
    void FocusForm() override {}
    void End() override { ended_ = true; }

protected:
    explicit CommonServices(std::string programFolder) : programFolder_(std::move(programFolder)) {}

    // Set by End, and by the runtime itself when the window is closed; the
    // runtime's loop runs nothing of the game once it is.
    bool ended_ = false;

private:
    std::string programFolder_;
    SeededRandom random_;
};

}  // namespace kvelt
