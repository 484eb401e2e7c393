// The audio voice on an SDL playback device.
//
// The device pulls samples through a callback rather than being fed a
// queue: a restart then only resets the voice's position under the device
// lock, and is heard from the next buffer, whereas a queue cannot take back
// what it has already handed over.
#include "platform/sdl/audio_voice.h"

#include <SDL.h>

#include <span>

namespace kvelt::sdl {

namespace {

// 256 frames at 48 kHz is about 5 ms: a rebound is heard with the frame
// that shows it. The device may pick its own rate and buffer; the clips are
// converted to whatever it grants. Format and channels stay fixed so the
// callback only copies, and SDL converts if the hardware differs.
constexpr int kWantedRate = 48000;
constexpr int kWantedFrames = 256;
constexpr int kChannels = 2;

}  // namespace

AudioVoice::AudioVoice() {
    SDL_AudioSpec wanted{};
    wanted.freq = kWantedRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kChannels;
    wanted.samples = kWantedFrames;
    wanted.callback = &AudioVoice::Fill;
    wanted.userdata = this;
    SDL_AudioSpec granted{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        return;
    }
    format_ = DeviceFormat{granted.freq, granted.channels};
    bufferFrames_ = granted.samples;
    SDL_PauseAudioDevice(device_, 0);
}

AudioVoice::~AudioVoice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

void AudioVoice::Play(std::string_view path) {
    if (device_ == 0) {
        return;
    }
    const Clip* clip = nullptr;
    if (const auto cached = clips_.find(path); cached != clips_.end()) {
        clip = &cached->second;
    } else if (auto loaded = LoadClip(path, format_)) {
        clip = &clips_.emplace(path, std::move(*loaded)).first->second;
    }
    SDL_LockAudioDevice(device_);
    voice_.Start(clip);
    firstSampleTicks_ = 0;
    SDL_UnlockAudioDevice(device_);
}

void AudioVoice::OnDeviceRemoved(std::uint32_t deviceId) {
    if (device_ != 0 && deviceId == device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

std::uint64_t AudioVoice::FirstSampleTicks() {
    if (device_ == 0) {
        return 0;
    }
    SDL_LockAudioDevice(device_);
    const std::uint64_t ticks = firstSampleTicks_;
    SDL_UnlockAudioDevice(device_);
    return ticks;
}

// Runs on SDL's audio thread with the device lock held.
void AudioVoice::Fill(void* self, std::uint8_t* stream, int len) {
    auto& voice = *static_cast<AudioVoice*>(self);
    if (voice.voice_.AtStart()) {
        voice.firstSampleTicks_ = SDL_GetPerformanceCounter();
    }
    // SDL hands a buffer aligned for the format it was opened with.
    voice.voice_.Mix(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
}

}  // namespace kvelt::sdl
