// SPDX-License-Identifier: MIT
// The game's sound in the browser build: one playback device, opened once
// at start-up and kept for the whole run, and the one voice that plays on
// it. The page has no threads: the effects are preloaded into memory with
// the page, so a sound call reads, decodes and starts its clip on the game
// thread, and SDL's audio callback runs on it too, between ticks.
//
// Browsers start a page's sound suspended until the player first presses a
// key or clicks (SDL's emscripten driver resumes it then). Until then a
// sound call plays nothing, rather than saving its effect for later, and
// the device is not taken for a lost one: there is nothing to reopen.
// After a second with nothing to play the game suspends the context itself,
// as the desktop lets its device go quiet, and resumes it at the next
// sound call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shared/sound_voice.h"
#include "platform/shared/sound_wave.h"

namespace kvelt::web {

class Sound {
public:
    // Opens the default playback device. Without one the game runs silent.
    explicit Sound(std::string programFolder);
    // Closes the device: the sound ends with the game.
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Services::PlaySound. Whatever played stops; a file that cannot be
    // played leaves the voice silent, and is tried again at the next call.
    void Play(std::string_view path);

    // Called by SDL's audio callback.
    void Fill(float* out, std::size_t samples);

private:
    const Clip* ClipFor(const std::string& hostPath);

    std::string programFolder_;
    std::uint32_t device_ = 0;
    Voice voice_;
    // Audio callbacks in a row with nothing to play, and whether the game
    // has suspended the context for that.
    int idleBuffers_ = 0;
    bool resting_ = false;
    std::map<std::string, Clip, std::less<>> clips_;
};

}  // namespace kvelt::web
