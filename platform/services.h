// SPDX-License-Identifier: MIT
// What the game asks of the system it runs on. Each runtime implements it:
// the desktop's (platform/sdl), the browser's (platform/web) and the
// headless one the tests script (platform/headless). All calls come from
// the one game thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvelt {

// Virtual-key codes of the keys the game reads (game_keys.h lists them),
// and of the others the desktop runtime answers for too: the arrows and
// every letter (A to Z). The browser answers only the game's keys.
namespace vk {
constexpr std::int32_t Escape = 27;
constexpr std::int32_t Left = 37;
constexpr std::int32_t Up = 38;
constexpr std::int32_t Right = 39;
constexpr std::int32_t Down = 40;
constexpr std::int32_t A = 65;
constexpr std::int32_t Y = 89;
constexpr std::int32_t Z = 90;
}  // namespace vk

class Services {
public:
    virtual ~Services() = default;

    // The whole screen's size in twips (15 to a pixel).
    virtual float ScreenWidth() = 0;
    virtual float ScreenHeight() = 0;

    // The state of a key by its virtual-key code, at the moment of the call:
    // bit 15 set while the key is held. No memory of earlier presses.
    virtual std::int16_t GetAsyncKeyState(std::int32_t virtualKey) = 0;

    // Plays a wave file in the background and returns at once. A new sound
    // stops the one still playing; a missing or unplayable file plays
    // nothing. The path may use backslashes as separators.
    virtual void PlaySound(std::string_view path) = 0;

    // Local time of day, in seconds.
    virtual float SecondsSinceMidnight() = 0;

    // The random generator: reseeded by Randomize, Rnd is uniform in [0, 1).
    virtual void Randomize(float seed) = 0;
    virtual float Rnd() = 0;

    // The folder holding the program's executable, with no trailing
    // separator except for the root folder.
    virtual const std::string& ProgramFolder() = 0;

    // Keyboard focus to the form itself (away from a slider). Never raises
    // the window or takes focus from another program.
    virtual void FocusForm() = 0;

    // Ends the program: no further event runs once the current one returns.
    virtual void End() = 0;
};

}  // namespace kvelt
