// SPDX-License-Identifier: MIT
// Start-up in the browser: the page's canvas, the sound device and the
// program folder the effects are preloaded into. SDL brings up only its
// emscripten audio driver here: the canvas is painted and the page's
// events are read without SDL's video, which would copy the whole frame at
// every present and ask for full screen at the first key.
#include <SDL.h>
#include <emscripten/emscripten.h>

#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/web_backend.h"
#include "platform/sdl/web_canvas.h"
#include "platform/sdl/web_input.h"
#include "platform/sdl/web_sound.h"

namespace kvelt::sdl {

namespace {

// Where the build preloads pop.wav and bounce.wav in the page's file system.
constexpr const char* kProgramFolder = "/kvelt";

EM_JS(int, HasCanvas, (), {
    const canvas = Module['canvas'];
    return canvas && canvas.getContext && canvas.getContext('2d', {alpha : false}) ? 1 : 0;
});

}  // namespace

std::unique_ptr<WebBackend> WebBackend::Create(std::string& error) {
    if (HasCanvas() == 0) {
        error = "the page has no canvas to draw on";
        return nullptr;
    }
    // Only SDL's own browser driver: the page has no other sound to reach.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "emscripten");
    RefuseTruncatedWaves();
    auto backend = std::unique_ptr<WebBackend>(new WebBackend(kProgramFolder));
    backend->canvas_ = std::make_unique<WebCanvas>();
    backend->input_ = std::make_unique<WebInput>(*backend->canvas_);
    backend->voice_ = std::make_unique<WebVoice>(kProgramFolder);
    return backend;
}

}  // namespace kvelt::sdl
