// SPDX-License-Identifier: MIT
// One playback device for the whole run and its one voice, on the game
// thread.
#include "platform/web/sound.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <span>

#include "platform/sdl/sound_decoder.h"

namespace kvelt::web {

namespace {

// About 21 ms at 48 kHz: short enough that a new effect is heard at once,
// long enough that the page's audio callback is not called too often.
constexpr Uint16 kWantedFrames = 1024;

void SDLCALL Fill(void* userdata, Uint8* stream, int len) {
    static_cast<Sound*>(userdata)->Fill(reinterpret_cast<float*>(stream),
                                           static_cast<std::size_t>(len) / sizeof(float));
}

// About a second of silence, in callbacks, before the context is suspended.
constexpr int kIdleBuffersBeforeRest = 48000 / kWantedFrames;

// SDL's emscripten driver keeps its audio context on the module.
EM_JS(int, SoundRunning, (), {
    const sdl = Module['SDL2'];
    return sdl && sdl.audioContext && sdl.audioContext.state === 'running' ? 1 : 0;
});

// A running context calls back for samples all the time, silent or not;
// suspended, it costs nothing. The player has already let the page play
// sound, so the next resume needs no key or click.
EM_JS(void, RestSound, (), { Module['SDL2'].audioContext.suspend(); });
EM_JS(void, WakeSound, (), { Module['SDL2'].audioContext.resume().catch(function() {}); });

// The driver resumes the context at the first key or click and drops the
// promise. Should the game end and close the context before that resume
// completes, the promise is rejected; marked as handled here, that is no
// error on the page's console.
EM_JS(void, QuietPendingResumes, (), {
    const context = Module['SDL2'] && Module['SDL2'].audioContext;
    if (!context) return;
    const resume = context.resume.bind(context);
    context.resume = function() {
        const pending = resume();
        pending.catch(function() {});
        return pending;
    };
});

}  // namespace

Sound::Sound(std::string programFolder) : programFolder_(std::move(programFolder)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kClipRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kClipChannels;
    wanted.samples = kWantedFrames;
    wanted.callback = &web::Fill;
    wanted.userdata = this;
    SDL_AudioSpec granted{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ != 0) {
        QuietPendingResumes();
        SDL_PauseAudioDevice(device_, 0);
    }
}

Sound::~Sound() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

void Sound::Fill(float* out, std::size_t samples) {
    voice_.Mix(std::span<float>(out, samples));
    idleBuffers_ = voice_.Playing() ? 0 : idleBuffers_ + 1;
    if (idleBuffers_ >= kIdleBuffersBeforeRest && !resting_) {
        resting_ = true;
        RestSound();
    }
}

const Clip* Sound::ClipFor(const std::string& hostPath) {
    if (const auto cached = clips_.find(hostPath); cached != clips_.end()) {
        return &cached->second;
    }
    FileStamp stamp;
    std::optional<Clip> clip = sdl::LoadClip(hostPath, stamp);
    if (!clip) {
        return nullptr;
    }
    return &clips_.emplace(hostPath, std::move(*clip)).first->second;
}

void Sound::Play(std::string_view path) {
    if (device_ == 0) {
        return;
    }
    // Suspended by the game itself, not by the browser waiting for the
    // player: the clip starts as soon as the context runs again.
    const bool heard = resting_ || SoundRunning() != 0;
    const Clip* clip = heard ? ClipFor(HostPath(programFolder_, path)) : nullptr;
    if (resting_ && clip != nullptr) {
        resting_ = false;
        idleBuffers_ = 0;
        WakeSound();
    }
    // Both run on the game thread, so the lock only keeps to SDL's rule.
    SDL_LockAudioDevice(device_);
    voice_.Start(clip);
    SDL_UnlockAudioDevice(device_);
}

}  // namespace kvelt::web
