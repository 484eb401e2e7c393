// SPDX-License-Identifier: MIT
// The sound call as the ball tick makes it, through the real SDL voice and
// its sound thread, on SDL's dummy driver (silence), its disk driver
// (samples written out and thrown away), both of which pace the callback
// like a sound card, and the pipewire driver where a PipeWire server runs.
//
//  - PlayPopCached: one PlayPop with the clip already decoded; the cost to
//    the tick. Median over repetitions.
//  - PlayToFirstSample: from the call to the moment the callback hands the
//    device the new clip's first sample (the timestamp the callback takes
//    anyway), with calls spread over the buffer cycle; median, 99th
//    percentile and maximum as counters, beside the granted buffer.
//  - LoadClip: the extra cost of the first call for a path (read, decode,
//    convert), paid once per effect on the sound thread.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sound_output.h"
#include "platform/services.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/shared/sound_wave.h"
#include "sound/wav.h"

namespace {

// Just enough of the services for Wav to reach the voice.
class VoiceServices : public kvelt::Services {
public:
    VoiceServices(kvelt::sdl::AudioVoice& voice, std::string folder) : voice_(voice), folder_(std::move(folder)) {}
    float ScreenWidth() override { return 0; }
    float ScreenHeight() override { return 0; }
    std::int16_t GetAsyncKeyState(std::int32_t) override { return 0; }
    void PlaySound(std::string_view path) override { voice_.Play(path); }
    float SecondsSinceMidnight() override { return 0; }
    void Randomize(float) override {}
    float Rnd() override { return 0; }
    const std::string& ProgramFolder() override { return folder_; }
    void FocusForm() override {}
    void End() override {}

private:
    kvelt::sdl::AudioVoice& voice_;
    std::string folder_;
};

// The sound thread opens the device on its own; a benchmark waits for it.
bool DeviceOpened(const kvelt::sdl::AudioVoice& voice) {
    for (int i = 0; i < 400 && voice.BufferFrames() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return voice.BufferFrames() != 0;
}

// The disk driver announces itself on every open; the figures are what
// this harness prints.
void QuietAudioLog(void*, int category, SDL_LogPriority, const char* message) {
    if (category != SDL_LOG_CATEGORY_AUDIO) {
        std::fprintf(stderr, "%s\n", message);
    }
}

// SDL's audio subsystem on one driver for the length of a benchmark run.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        SDL_LogSetOutputFunction(&QuietAudioLog, nullptr);
        SDL_setenv("SDL_AUDIODRIVER", name, 1);
        SDL_setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    ~AudioDriver() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

void ReportDevice(benchmark::State& state, const kvelt::sdl::AudioVoice& voice) {
    state.counters["buffer_frames"] = voice.BufferFrames();
    state.counters["rate_hz"] = voice.DeviceRate();
}

void PlayPopCached(benchmark::State& state, const char* driver) {
    AudioDriver audio(driver);
    kvelt::sdl::AudioVoice voice(KVELT_BUILD_DIR);
    if (!audio.ok() || !DeviceOpened(voice)) {
        state.SkipWithError("no audio device");
        return;
    }
    VoiceServices services(voice, KVELT_BUILD_DIR);
    kvelt::PlayPop(services);
    for (auto _ : state) {
        kvelt::PlayPop(services);
    }
    ReportDevice(state, voice);
}

void PlayToFirstSample(benchmark::State& state, const char* driver) {
    AudioDriver audio(driver);
    kvelt::sdl::AudioVoice voice(KVELT_BUILD_DIR);
    if (!audio.ok() || !DeviceOpened(voice)) {
        state.SkipWithError("no audio device");
        return;
    }
    VoiceServices services(voice, KVELT_BUILD_DIR);
    kvelt::PlayPop(services);
    kvelt::PlayBounce(services);
    const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    const double period = static_cast<double>(voice.BufferFrames()) / voice.DeviceRate();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> phase(0.0, period);
    std::vector<double> delays;
    bool pop = false;
    for (auto _ : state) {
        // A call right after a callback would always wait a whole buffer;
        // real calls land anywhere in the cycle.
        std::this_thread::sleep_for(std::chrono::duration<double>(phase(random)));
        pop = !pop;
        const std::uint64_t start = SDL_GetPerformanceCounter();
        pop ? kvelt::PlayPop(services) : kvelt::PlayBounce(services);
        std::uint64_t heard = 0;
        while ((heard = voice.FirstSampleTicks()) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        const double delay = static_cast<double>(heard - start) * tick;
        delays.push_back(delay);
        state.SetIterationTime(delay);
    }
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2] * 1e3;
    state.counters["p99_ms"] = delays[delays.size() * 99 / 100] * 1e3;
    state.counters["max_ms"] = delays.back() * 1e3;
    state.counters["buffer_ms"] = period * 1e3;
    ReportDevice(state, voice);
}

void LoadClip(benchmark::State& state) {
    const std::string path = std::string(KVELT_BUILD_DIR) + "/pop.wav";
    for (auto _ : state) {
        kvelt::FileStamp stamp;
        auto clip = kvelt::sdl::LoadClip(path, stamp);
        benchmark::DoNotOptimize(clip);
    }
}

}  // namespace

BENCHMARK_CAPTURE(PlayPopCached, dummy, "dummy")->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PlayPopCached, disk, "disk")->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(PlayToFirstSample, dummy, "dummy")->UseManualTime()->Iterations(400);
BENCHMARK_CAPTURE(PlayToFirstSample, disk, "disk")->UseManualTime()->Iterations(400);
BENCHMARK_CAPTURE(PlayToFirstSample, pipewire, "pipewire")->UseManualTime()->Iterations(400);
BENCHMARK(LoadClip)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
