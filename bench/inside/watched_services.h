// SPDX-License-Identifier: MIT
// The SDL runtime's services with every sound call shown to the loop
// recorder first, so that the benchmark times a call to the moment it is
// heard while the runtime plays it as it would in the game.
#pragma once

#include "bench/inside/loop_recorder.h"
#include "platform/sdl/runtime.h"

namespace kvelt::bench {

class WatchedServices final : public Services {
public:
    explicit WatchedServices(sdl::Runtime& runtime) : runtime_(runtime) {}

    // Set once the recorder exists; until then sounds pass unwatched.
    void Watch(LoopRecorder* recorder) { recorder_ = recorder; }

    void PlaySound(std::string_view path) override {
        if (recorder_ != nullptr) {
            recorder_->OnSound(sdl::Runtime::Now());
        }
        runtime_.PlaySound(path);
    }

    float ScreenWidth() override { return runtime_.ScreenWidth(); }
    float ScreenHeight() override { return runtime_.ScreenHeight(); }
    std::int16_t GetAsyncKeyState(std::int32_t virtualKey) override { return runtime_.GetAsyncKeyState(virtualKey); }
    float SecondsSinceMidnight() override { return runtime_.SecondsSinceMidnight(); }
    void Randomize(float seed) override { runtime_.Randomize(seed); }
    float Rnd() override { return runtime_.Rnd(); }
    const std::string& ProgramFolder() override { return runtime_.ProgramFolder(); }
    void FocusForm() override { runtime_.FocusForm(); }
    void End() override { runtime_.End(); }

private:
    sdl::Runtime& runtime_;
    LoopRecorder* recorder_ = nullptr;
};

}  // namespace kvelt::bench
