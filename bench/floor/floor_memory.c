// SPDX-License-Identifier: MIT
// The least memory an SDL program needs to keep the game's picture on the
// screen: a full-screen window, cleared once, then every 40 ms a ball-sized
// box moved and two bat-sized boxes redrawn, each shown as a dirty
// rectangle. It draws through the window surface where SDL gives one and
// through a streaming texture where it does not, as the game does, so the
// game's resident memory can be held against it (bench/outside/memory).
//
//   floor_memory SECONDS
#include <SDL.h>

#include <stdlib.h>

enum { kTickMs = 40, kBall = 13, kBatWidth = 7, kBatHeight = 100 };

typedef struct {
    SDL_Window* window;
    SDL_Surface* surface;  // the window's, or NULL on the texture path
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    int width;
    int height;
} Screen;

static int Open(Screen* s) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return -1;
    }
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        return -1;
    }
    s->window = SDL_CreateWindow("floor", bounds.x, bounds.y, bounds.w, bounds.h,
                                 SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI);
    if (s->window == NULL) {
        return -1;
    }
    SDL_GetWindowSizeInPixels(s->window, &s->width, &s->height);
    s->surface = SDL_GetWindowSurface(s->window);
    if (s->surface != NULL) {
        return 0;
    }
    s->renderer = SDL_CreateRenderer(s->window, -1, 0);
    if (s->renderer == NULL) {
        return -1;
    }
    s->texture = SDL_CreateTexture(s->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, s->width,
                                   s->height);
    return s->texture != NULL ? 0 : -1;
}

// Fills the rectangles and shows them; on the texture path each is locked,
// filled and unlocked, which uploads just that part.
static void Show(Screen* s, const SDL_Rect* rects, const Uint32* colours, int count) {
    if (s->surface != NULL) {
        for (int i = 0; i < count; ++i) {
            SDL_FillRect(s->surface, &rects[i], colours[i]);
        }
        SDL_UpdateWindowSurfaceRects(s->window, rects, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        void* pixels = NULL;
        int pitch = 0;
        if (SDL_LockTexture(s->texture, &rects[i], &pixels, &pitch) == 0) {
            for (int y = 0; y < rects[i].h; ++y) {
                Uint32* row = (Uint32*)((Uint8*)pixels + (size_t)y * pitch);
                for (int x = 0; x < rects[i].w; ++x) {
                    row[x] = colours[i];
                }
            }
            SDL_UnlockTexture(s->texture);
        }
    }
    SDL_RenderCopy(s->renderer, s->texture, NULL, NULL);
    SDL_RenderPresent(s->renderer);
}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    Screen s = {0};
    if (Open(&s) != 0) {
        SDL_Log("floor_memory: %s", SDL_GetError());
        return 1;
    }
    const Uint32 black = 0xFF000000u;
    const Uint32 white = 0xFFFFFFFFu;
    SDL_Rect whole = {0, 0, s.width, s.height};
    Show(&s, &whole, &black, 1);

    SDL_Rect ball = {s.width / 2, s.height / 2, kBall, kBall};
    const SDL_Rect left = {s.width / 40, s.height / 2, kBatWidth, kBatHeight};
    const SDL_Rect right = {s.width - s.width / 40, s.height / 2, kBatWidth, kBatHeight};
    int dx = 6;
    int dy = 3;
    const Uint32 end = SDL_GetTicks() + (Uint32)seconds * 1000u;
    while (!SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        }
        SDL_Rect rects[4] = {ball, ball, left, right};
        if (ball.x + dx < 0 || ball.x + dx + kBall > s.width) {
            dx = -dx;
        }
        if (ball.y + dy < 0 || ball.y + dy + kBall > s.height) {
            dy = -dy;
        }
        ball.x += dx;
        ball.y += dy;
        rects[1] = ball;
        const Uint32 colours[4] = {black, white, white, white};
        Show(&s, rects, colours, 4);
        SDL_Delay(kTickMs);
    }
    SDL_Quit();
    return 0;
}
