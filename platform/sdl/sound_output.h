// SPDX-License-Identifier: MIT
// The game's sound output on SDL: a sound thread that loads the effects and
// drives one callback-fed playback device, and the one voice that plays on
// it. The game thread only posts the path of each call and returns; no file
// is opened and nothing is decoded on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace kvelt::sdl {

class AudioVoice {
public:
    // Built by the runtime after SDL's video is up; starts the sound thread,
    // which brings up SDL's audio and opens the default playback device.
    // `programFolder` is the folder the game joins its effects' names to;
    // without one every Play stays silent. Without a sound device the game
    // runs silent, and opens one only once one may have come (a sound
    // server's socket, a card, SDL's device events); `chooseDrivers`, run on
    // the sound thread before SDL's audio comes up each time, sets SDL's
    // driver hint for what is there then.
    explicit AudioVoice(std::optional<std::string> programFolder, std::function<void()> chooseDrivers = {});
    // Stops the sound at once (Stop). Joins the sound thread if it ends
    // within a short wait; one blocked on a hung mount or inside SDL is left
    // behind, holding only its own state, and ends with the process.
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Services::PlaySound, on the game thread: posts `path` to the sound
    // thread and returns; never allocates, never waits on a file or the
    // device. Only the latest call matters: each replaces the one before,
    // whatever played stops, and a file that cannot be played leaves the
    // voice silent.
    void Play(std::string_view path);

    // Called by the runtime's event loop on SDL_AUDIODEVICEADDED and
    // SDL_AUDIODEVICEREMOVED for playback: the sound thread looks again at
    // its device, and a device that failed to open may be tried at once.
    void OnDeviceEvent();

    // What the device granted, for reports and benchmarks; zero while no
    // device is open.
    int BufferFrames() const;
    int DeviceRate() const;

    // The performance counter when the audio callback handed the device the
    // first sample of the clip of the latest call (it records this for
    // every clip it starts), or 0 while it has not yet.
    std::uint64_t FirstSampleTicks() const;

    // Called by the runtime before it quits SDL, and by the destructor:
    // stops the sound at once, closes the device and gives back the audio
    // subsystem's reference. Returns whether SDL may quit: false where the
    // sound thread is still inside an SDL call after a short wait (a sound
    // server that does not answer), which may return at any time and make
    // the thread's last calls. Later calls return the first one's answer.
    bool Stop();

    // How many times the sound thread has started SDL's audio. Under
    // sdl2-compat each start turns window-system events off until the
    // thread puts them back, so the loop reads again what they would have
    // said.
    std::uint32_t AudioStarts() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool stopped_ = false;
    bool sdlFree_ = false;
};

}  // namespace kvelt::sdl
