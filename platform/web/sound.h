// SPDX-License-Identifier: MIT
// The game's sound in the browser build: one voice on the page's own Web
// Audio, with no sound library between. The effects are preloaded into the
// page's memory with the page; the browser decodes each the first time it
// is played (decodeAudioData) and keeps it.
//
// Browsers let a page play sound only from the player's first key, click
// or touch, and warn about an audio context made before: the context is
// made at that first gesture, and until then a sound call plays nothing,
// rather than saving its effect for later. A new effect stops the one
// playing and starts from its beginning; a file that is missing or does
// not decode plays nothing, stops what played, and is tried again at the
// next call. After a second with nothing to play the context is suspended,
// as the desktop lets its device go quiet, and the next effect resumes it.
#pragma once

#include <string>
#include <string_view>

namespace kvelt::web {

class Sound {
public:
    // Listens for the player's first key, click or touch.
    explicit Sound(std::string programFolder);
    // Closes the context: the sound ends with the game.
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Services::PlaySound.
    void Play(std::string_view path);

private:
    std::string programFolder_;
};

}  // namespace kvelt::web
