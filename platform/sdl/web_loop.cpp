// SPDX-License-Identifier: MIT
// The browser's loop: one pass per animation frame, or on a timer when the
// next tick is further off than a frame, in which the mouse's events run,
// then every tick that is due, then what changed is painted.
// The browser owns the loop, so nothing here blocks or sleeps, and no
// ASYNCIFY is needed; the services the game calls are here too.
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>

#include "platform/backend/local_clock.h"
#include "platform/sdl/web_backend.h"
#include "platform/sdl/web_canvas.h"
#include "platform/sdl/web_input.h"
#include "platform/sdl/web_sound.h"

namespace kvelt::sdl {

namespace {

// A display frame at 60 Hz.
constexpr Nanos kFrame = std::chrono::microseconds(16'667);
// With no timer running the page still looks at its mouse this often.
constexpr Nanos kLongestWait = std::chrono::milliseconds(100);

EM_BOOL Resized(int, const EmscriptenUiEvent*, void* canvas) {
    static_cast<WebCanvas*>(canvas)->Resized();
    return EM_FALSE;
}

EM_JS(void, TellPageGameEnded, (), {
    if (Module['onGameEnded']) Module['onGameEnded']();
});

}  // namespace

WebBackend::WebBackend(std::string programFolder) : programFolder_(std::move(programFolder)) {}

WebBackend::~WebBackend() = default;

void WebBackend::Start(Form& form) {
    form_ = &form;
    form.Load();
    canvas_->Present(form);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, canvas_.get(), EM_FALSE, &Resized);
    timers_.Start(form.Timers(), Now());
    // While the page is hidden the browser calls the loop seldom or not at
    // all: no animation frames, timers at most once a second. When it is
    // shown again the first pass finds the timers far behind, and the
    // schedule drops that backlog rather than replaying it: the game goes on
    // from where it was, at once.
    emscripten_set_main_loop_arg(&Frame, this, 0, EM_FALSE);
}

void WebBackend::Frame(void* backend) { static_cast<WebBackend*>(backend)->Pass(); }

void WebBackend::Pass() {
    const Nanos began = Now();
    input_->TakeMouse([this](const SDL_Event& event) {
        sliders_.HandleMouse(*form_, canvas_->Scale(), event);
        return !ended_;
    });
    if (!ended_) {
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

void WebBackend::WaitForNextDue(Nanos passBegan) {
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

void WebBackend::Finish() {
    emscripten_cancel_main_loop();
    voice_.reset();
    input_.reset();
    TellPageGameEnded();
}

// The performance counter, which is the page's performance.now(): SDL_GetTicks
// counts whole milliseconds, too coarse for a 1 ms timer.
Nanos WebBackend::Now() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return Nanos(static_cast<std::int64_t>(static_cast<double>(SDL_GetPerformanceCounter()) / frequency * 1e9));
}

float WebBackend::ScreenWidth() { return canvas_->ScreenWidthTwips(); }

float WebBackend::ScreenHeight() { return canvas_->ScreenHeightTwips(); }

std::int16_t WebBackend::GetAsyncKeyState(std::int32_t virtualKey) { return input_->KeyState(virtualKey); }

void WebBackend::PlaySound(std::string_view path) { voice_->Play(path); }

float WebBackend::SecondsSinceMidnight() { return LocalSecondsSinceMidnight(); }

void WebBackend::Randomize(float seed) { random_.Seed(seed); }

float WebBackend::Rnd() { return random_.Next(); }

const std::string& WebBackend::ProgramFolder() { return programFolder_; }

// The page keeps the focus where the player put it: sliders never take the
// keyboard's, and focusing the page from a tick would steal it from
// another tab's address bar or another program.
void WebBackend::FocusForm() {}

void WebBackend::End() { ended_ = true; }

}  // namespace kvelt::sdl
