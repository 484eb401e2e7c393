// SPDX-License-Identifier: MIT
// The browser runtime: start-up (the page's canvas, the sound, the program
// folder the effects are preloaded into), the loop, and the
// services the game calls. The loop is one pass per animation frame, or on
// a timer when the next tick is further off than a frame, in which the
// pointer's events run, then the pads are read, then every tick that is
// due, then what changed is painted. The browser owns the loop, so nothing
// here blocks or sleeps, and no ASYNCIFY is needed.
#include "platform/web/runtime.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>

#include "platform/web/canvas.h"
#include "platform/web/input.h"
#include "platform/web/sound.h"

namespace kvelt::web {

namespace {

// Where the build preloads the wave files in the page's file system.
constexpr const char* kProgramFolder = "/kvelt";

// A display frame at 60 Hz.
constexpr Nanos kFrame = std::chrono::microseconds(16'667);
// With no timer running the page still looks at its mouse this often.
constexpr Nanos kLongestWait = std::chrono::milliseconds(100);

EM_JS(void, TellPageGameEnded, (), {
    if (Module['onGameEnded']) Module['onGameEnded']();
});

EM_JS(int, HasCanvas, (), {
    const canvas = Module['canvas'];
    return canvas && canvas.getContext && canvas.getContext('2d', {alpha : false}) ? 1 : 0;
});

}  // namespace

std::unique_ptr<Runtime> Runtime::Create(std::string& error) {
    if (HasCanvas() == 0) {
        error = "the page has no canvas to draw on";
        return nullptr;
    }
    auto runtime = std::unique_ptr<Runtime>(new Runtime(kProgramFolder));
    runtime->canvas_ = std::make_unique<Canvas>();
    runtime->input_ = std::make_unique<Input>(*runtime->canvas_);
    runtime->voice_ = std::make_unique<Sound>(kProgramFolder);
    return runtime;
}

Runtime::Runtime(std::string programFolder) : CommonServices(std::move(programFolder)) {}

Runtime::~Runtime() = default;

void Runtime::Start(Form& form) {
    form_ = &form;
    input_->Watch(form);
    form.Load();
    canvas_->Present(form);
    timers_.Start(form.Timers(), Now());
    // While the page is hidden the browser calls the loop seldom or not at
    // all: no animation frames, timers at most once a second. When it is
    // shown again the first pass finds the timers far behind, and the
    // schedule drops that backlog rather than replaying it: the game goes on
    // from where it was, at once.
    emscripten_set_main_loop_arg(&Frame, this, 0, EM_FALSE);
}

void Runtime::Frame(void* runtime) { static_cast<Runtime*>(runtime)->Pass(); }

void Runtime::Pass() {
    const Nanos began = Now();
    input_->TakePointer([this](const PointerEvent& event) {
        sliders_.Handle(*form_, canvas_->Scale(), event);
        return !ended_;
    });
    if (!ended_) {
        input_->BeforeTicks();
        // RunDue first picks up intervals that a slider set just now.
        timers_.RunDue(Now(), [this](std::size_t, Nanos) { return !ended_; });
    }
    if (ended_) {
        Finish();
        return;
    }
    canvas_->Present(*form_);
    WaitForNextDue(began);
}

void Runtime::WaitForNextDue(Nanos passBegan) {
    // A tick due within the coming display frame waits for that frame; one
    // due later waits on a timer, so that a slow ball does not wake the page
    // at every frame for nothing.
    const Nanos due = timers_.NextDue().value_or(passBegan + kLongestWait);
    if (due - Now() < kFrame) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        return;
    }
    // The browser counts the timer from the start of the pass, in whole
    // milliseconds: rounded up, and a millisecond more, it never wakes the
    // page before the tick is due, to find nothing to do and then wait for
    // a frame.
    const Nanos wait = std::min(due - passBegan, kLongestWait);
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count() + 1;
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, static_cast<int>(milliseconds));
}

void Runtime::Finish() {
    emscripten_cancel_main_loop();
    voice_.reset();
    input_.reset();
    TellPageGameEnded();
}

// The page's performance.now(), in milliseconds to a fraction: Date.now()
// counts whole milliseconds, too coarse for a 1 ms timer.
Nanos Runtime::Now() { return Nanos(static_cast<std::int64_t>(emscripten_get_now() * 1e6)); }

float Runtime::ScreenWidth() { return canvas_->ScreenWidthTwips(); }

float Runtime::ScreenHeight() { return canvas_->ScreenHeightTwips(); }

std::int16_t Runtime::GetAsyncKeyState(std::int32_t virtualKey) { return input_->KeyState(virtualKey); }

void Runtime::PlaySound(std::string_view path) { voice_->Play(path); }

}  // namespace kvelt::web
