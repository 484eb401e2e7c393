// SPDX-License-Identifier: MIT
// The headless runtime: Services for tests and soaks, with no window, no
// sound card and no clock.
//
// Implemented:
//  [X] keys: scripted by the test (Hold), any virtual-key code
//  [ ] pointer, gamepads, touch: the tests work the sliders through
//      Slider::SetValue
//  [X] sound: every call recorded, nothing played
//  [X] scale: a fixed screen size in twips, given by the test
//  [ ] full screen, a loop: the test fires the timers itself
// Also: the clock and the random source settable.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/shared/random.h"
#include "platform/services.h"

namespace kvelt {

class HeadlessServices final : public Services {
public:
    // Screen size in twips.
    HeadlessServices(float screenWidth, float screenHeight)
        : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

    float ScreenWidth() override { return screenWidth_; }
    float ScreenHeight() override { return screenHeight_; }
    std::int16_t GetAsyncKeyState(std::int32_t virtualKey) override;
    void PlaySound(std::string_view path) override { sounds.emplace_back(path); }
    float SecondsSinceMidnight() override;
    void Randomize(float seed) override;
    float Rnd() override;
    const std::string& ProgramFolder() override { return programFolder; }
    void FocusForm() override { ++focusCalls; }
    void End() override { ended = true; }

    // Holds or releases a key: held reads as 0x8000, released as 0.
    void Hold(std::int32_t virtualKey, bool held = true);
    // Any raw 16-bit state, for the key query's mask test.
    void SetKeyState(std::int32_t virtualKey, std::int16_t state) { keys_[virtualKey] = state; }

    // Paths handed to PlaySound, in order.
    std::vector<std::string> sounds;
    // The clock: read by SecondsSinceMidnight, then moved on by clockStep,
    // so that successive reads see distinct times unless the test says not.
    float secondsSinceMidnight = 43200.0F;
    float clockStep = 0.0F;
    // Seeds passed to Randomize, in order.
    std::vector<float> seeds;
    // Scripted values for Rnd; once used up, the real seeded generator draws.
    std::deque<float> scriptedRnd;
    std::string programFolder = "/opt/kvelt";
    int focusCalls = 0;
    bool ended = false;

private:
    float screenWidth_;
    float screenHeight_;
    std::map<std::int32_t, std::int16_t> keys_;
    SeededRandom random_;
};

}  // namespace kvelt
