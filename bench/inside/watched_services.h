// SPDX-License-Identifier: MIT
// The SDL runtime's services with every sound call shown to the loop
// recorder first, so that the benchmark times a call to the moment it is
// heard while the backend plays it as it would in the game.
#pragma once

#include "bench/inside/loop_recorder.h"
#include "platform/sdl/backend.h"

namespace kvelt::bench {

class WatchedServices final : public Services {
public:
    explicit WatchedServices(sdl::Backend& backend) : backend_(backend) {}

    // Set once the recorder exists; until then sounds pass unwatched.
    void Watch(LoopRecorder* recorder) { recorder_ = recorder; }

    void PlaySound(std::string_view path) override {
        if (recorder_ != nullptr) {
            recorder_->OnSound(sdl::Backend::Now());
        }
        backend_.PlaySound(path);
    }

    float ScreenWidth() override { return backend_.ScreenWidth(); }
    float ScreenHeight() override { return backend_.ScreenHeight(); }
    std::int16_t GetAsyncKeyState(std::int32_t virtualKey) override { return backend_.GetAsyncKeyState(virtualKey); }
    float SecondsSinceMidnight() override { return backend_.SecondsSinceMidnight(); }
    void Randomize(float seed) override { backend_.Randomize(seed); }
    float Rnd() override { return backend_.Rnd(); }
    const std::string& ProgramFolder() override { return backend_.ProgramFolder(); }
    void FocusForm() override { backend_.FocusForm(); }
    void End() override { backend_.End(); }

private:
    sdl::Backend& backend_;
    LoopRecorder* recorder_ = nullptr;
};

}  // namespace kvelt::bench
