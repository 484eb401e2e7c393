// The game's sound output on SDL: one callback-driven playback device and
// the one voice that plays on it. All of its state lives in this object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/voice.h"
#include "platform/wave.h"

namespace kvelt::sdl {

class AudioVoice {
public:
    // Built by the backend once SDL's audio subsystem is up (or has failed
    // to come up). Opens the default playback device; without one the voice
    // stays silent and every Play does nothing.
    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Services::PlaySound. Returns at once: the effect is heard from its
    // first sample within one device buffer, replacing whatever played. A
    // file that cannot be played silences the voice and is tried afresh on
    // the next call.
    void Play(std::string_view path);

    // Called by the backend's event loop on SDL_AUDIODEVICEREMOVED for a
    // playback device. If it is ours, the rest of the run is silent.
    void OnDeviceRemoved(std::uint32_t deviceId);

    // What the device granted, for reports and benchmarks; zero when silent.
    int BufferFrames() const { return device_ != 0 ? bufferFrames_ : 0; }
    int DeviceRate() const { return device_ != 0 ? format_.rate : 0; }

    // The performance counter when the callback handed the device the first
    // sample of the clip last started, or 0 while it has not yet. The
    // callback takes this timestamp on every restart; benchmarks read it.
    std::uint64_t FirstSampleTicks();

private:
    // SDL's audio callback; runs on SDL's audio thread.
    static void Fill(void* self, std::uint8_t* stream, int len);

    std::uint32_t device_ = 0;  // SDL's device id; 0 while silent
    DeviceFormat format_{0, 0};
    int bufferFrames_ = 0;
    // Decoded once per path and never freed while the device runs, so the
    // voice can point into a clip without owning it.
    struct PathHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    // Looked up by the caller's view of the path, so a cached effect costs
    // no allocation.
    std::unordered_map<std::string, Clip, PathHash, std::equal_to<>> clips_;
    // Shared with the callback: touched only under the device lock.
    Voice voice_;
    std::uint64_t firstSampleTicks_ = 0;
};

}  // namespace kvelt::sdl
