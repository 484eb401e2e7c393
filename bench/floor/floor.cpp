// SPDX-License-Identifier: MIT
//
// The floor: the least a program must do to show what the game shows, written
// straight against SDL, so that the outside harness can put the game's costs
// beside it. A full-screen window with the two field lines, a 13x13 circle
// stepped by a timer, a bat moved by Up and Down on a 20 ms key timer, frames
// of dirty rectangles at most 60 a second, and a 256-frame audio device that
// plays silence. A click where the game has its interval slider sets the
// ball's interval as the game's does, and restarts its countdown from the
// click, so that the ball's and the bat's ticks fall as far apart as in the
// game. Escape ends it.
//
//   kvelt_floor [INTERVAL_MS]     (1..100, 40 when left out)
//
// It waits the way a plain SDL program does, with SDL_WaitEventTimeout in
// whole milliseconds, rounded up so that it never spins; the ticks then catch
// up on their due times.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The game's numbers: 15 twips to a pixel, a step of 100 twips at 23 degrees,
// the field lines 500 twips from the top and 2000 from the bottom, the right
// bat 400 twips in from the edge, 105 by 1500 twips, moving 100 a key tick.
constexpr double kTwips = 15.0;
constexpr int kStepX = 92;
constexpr int kStepY = -38;
constexpr double kBall = 195;
constexpr double kBatWidth = 105;
constexpr double kBatHeight = 1500;
constexpr double kBatStep = 100;
constexpr Uint64 kKeyMs = 20;
constexpr Uint32 kBlack = 0x000000;
constexpr Uint32 kGrey = 0xC0C0C0;
constexpr Uint32 kWhite = 0xFFFFFF;
// Where the game's interval slider lies: 1800 by 300 twips, 90 in from the
// left and 105 down; the middle of its thumb, 10 pixels wide, goes from one
// end of the track to the other less the thumb's width.
constexpr int kSliderLeft = static_cast<int>(90 / kTwips) + 10 / 2 + 1;
constexpr int kSliderRight = static_cast<int>(90 / kTwips) + static_cast<int>(1800 / kTwips) - 2 - 10 / 2;
constexpr int kSliderTop = static_cast<int>(105 / kTwips);
constexpr int kSliderBottom = kSliderTop + static_cast<int>(300 / kTwips);

struct World {
    double width = 0;  // twips
    double height = 0;
    double fieldTop = 500;
    double fieldBottom = 0;
    double ballX = 0;
    double ballY = 0;
    int stepX = kStepX;
    int stepY = kStepY;
    double batLeft = 0;
    double batTop = 0;
};

struct Clock {
    Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 Now() const { return SDL_GetPerformanceCounter(); }
    Uint64 FromMs(double ms) const { return static_cast<Uint64>(ms * static_cast<double>(frequency) / 1000.0); }
};

SDL_Rect BallRect(const World& w) {
    return {static_cast<int>(w.ballX / kTwips), static_cast<int>(w.ballY / kTwips), 13, 13};
}

SDL_Rect BatRect(const World& w) {
    return {static_cast<int>(w.batLeft / kTwips), static_cast<int>(w.batTop / kTwips),
            static_cast<int>(kBatWidth / kTwips), static_cast<int>(kBatHeight / kTwips)};
}

void DrawCircle(SDL_Surface* s, const SDL_Rect& box, Uint32 colour) {
    const double r = box.w / 2.0;
    for (int y = 0; y < box.h; ++y) {
        const double dy = y + 0.5 - r;
        for (int x = 0; x < box.w; ++x) {
            const double dx = x + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) {
                SDL_Rect dot{box.x + x, box.y + y, 1, 1};
                SDL_FillRect(s, &dot, colour);
            }
        }
    }
}

void DrawField(SDL_Surface* s, const World& w) {
    SDL_FillRect(s, nullptr, kBlack);
    const int left = static_cast<int>(400 / kTwips);
    const int right = static_cast<int>((w.width - 295) / kTwips);
    for (const double y : {w.fieldTop, w.fieldBottom}) {
        SDL_Rect line{left, static_cast<int>(y / kTwips), right - left, 1};
        SDL_FillRect(s, &line, kGrey);
    }
}

void StepBall(World& w) {
    w.ballX += w.stepX;
    w.ballY += w.stepY;
    if (w.ballY < w.fieldTop + 5 || w.ballY > w.fieldBottom - kBall / 2) {
        w.stepY = -w.stepY;
    }
    if (w.ballX < 400 + kBatWidth || w.ballX > w.batLeft - kBall) {
        w.stepX = -w.stepX;
    }
}

void StepBat(World& w) {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (keys[SDL_SCANCODE_UP] != 0) {
        w.batTop -= kBatStep;
    }
    if (keys[SDL_SCANCODE_DOWN] != 0) {
        w.batTop += kBatStep;
    }
    w.batTop = std::clamp(w.batTop, w.fieldTop, w.fieldBottom - kBatHeight);
}

void SDLCALL Silence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<std::size_t>(len)); }

SDL_AudioDeviceID OpenAudio() {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 256;
    wanted.callback = Silence;
    SDL_AudioSpec granted{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, 0);
    if (device != 0) {
        SDL_PauseAudioDevice(device, 0);
    }
    return device;
}

// The interval a click at x sets, as the game's slider sets it (1..100 ms).
int IntervalAt(int x) {
    const double along = std::clamp(double(x - kSliderLeft) / (kSliderRight - kSliderLeft), 0.0, 1.0);
    return 1 + static_cast<int>(std::lround(along * 99));
}

bool Same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// What the screen shows, and the frame that brings it up to date: the ball
// and the bat are drawn where they are now and wiped where they were shown.
struct Shown {
    SDL_Rect ball;
    SDL_Rect bat;

    bool Behind(const World& w) const { return !Same(ball, BallRect(w)) || !Same(bat, BatRect(w)); }

    void Present(SDL_Window* window, SDL_Surface* surface, const World& w) {
        SDL_Rect rects[3];
        int count = 0;
        const SDL_Rect nowBall = BallRect(w);
        const SDL_Rect nowBat = BatRect(w);
        if (!Same(bat, nowBat)) {
            SDL_FillRect(surface, &bat, kBlack);
            SDL_FillRect(surface, &nowBat, kWhite);
            SDL_UnionRect(&bat, &nowBat, &rects[count++]);
            bat = nowBat;
        }
        if (!Same(ball, nowBall)) {
            SDL_FillRect(surface, &ball, kBlack);
            DrawCircle(surface, nowBall, kWhite);
            rects[count++] = ball;
            rects[count++] = nowBall;
            ball = nowBall;
        }
        SDL_UpdateWindowSurfaceRects(window, rects, count);
    }
};

// Runs until Escape or the window is closed.
void Run(SDL_Window* window, World& w, double intervalMs) {
    const Clock clock;
    Uint64 interval = clock.FromMs(intervalMs);
    const Uint64 keyInterval = clock.FromMs(kKeyMs);
    const Uint64 framePeriod = clock.FromMs(1000.0 / 60);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    Shown shown{BallRect(w), BatRect(w)};
    DrawField(surface, w);
    DrawCircle(surface, shown.ball, kWhite);
    SDL_FillRect(surface, &shown.bat, kWhite);
    SDL_UpdateWindowSurface(window);
    Uint64 lastPresent = clock.Now();
    Uint64 ballDue = lastPresent + interval;
    Uint64 keyDue = lastPresent + keyInterval;
    for (;;) {
        Uint64 wake = std::min(ballDue, keyDue);
        if (shown.Behind(w)) {
            wake = std::min(wake, lastPresent + framePeriod);
        }
        const Uint64 now = clock.Now();
        const int ms = wake > now ? static_cast<int>((wake - now) * 1000 / clock.frequency + 1) : 0;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, ms) != 0) {
            do {
                if (event.type == SDL_QUIT) {
                    return;
                }
                if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    surface = SDL_GetWindowSurface(window);
                    DrawField(surface, w);
                    DrawCircle(surface, shown.ball, kWhite);
                    SDL_FillRect(surface, &shown.bat, kWhite);
                    SDL_UpdateWindowSurface(window);
                }
                if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT &&
                    event.button.y >= kSliderTop && event.button.y < kSliderBottom) {
                    interval = clock.FromMs(IntervalAt(event.button.x));
                    ballDue = clock.Now() + interval;
                }
            } while (SDL_PollEvent(&event) != 0);
        }
        while (clock.Now() >= ballDue) {
            StepBall(w);
            ballDue += interval;
        }
        if (clock.Now() >= keyDue) {
            keyDue += keyInterval;
            if (SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE] != 0) {
                return;
            }
            StepBat(w);
        }
        if (shown.Behind(w) && clock.Now() - lastPresent >= framePeriod) {
            shown.Present(window, surface, w);
            lastPresent = clock.Now();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double interval = argc > 1 ? std::atof(argv[1]) : 40;
    if (interval < 1 || interval > 100) {
        std::fprintf(stderr, "usage: kvelt_floor [INTERVAL_MS 1..100]\n");
        return 2;
    }
    // The window surface straight on X, not through a GL texture: a software
    // GL would cost far more than the few pixels a frame changes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "kvelt_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect bounds;
    SDL_GetDisplayBounds(0, &bounds);
    SDL_Window* window = SDL_CreateWindow("floor", bounds.x, bounds.y, bounds.w, bounds.h,
                                          SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        std::fprintf(stderr, "kvelt_floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    World w;
    w.width = bounds.w * kTwips;
    w.height = bounds.h * kTwips;
    w.fieldBottom = w.height - 2000;
    w.ballX = w.width / 2;
    w.ballY = w.height / 2;
    w.batLeft = w.width - 400;
    w.batTop = w.height / 2;
    const SDL_AudioDeviceID audio = OpenAudio();
    Run(window, w, interval);
    if (audio != 0) {
        SDL_CloseAudioDevice(audio);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
