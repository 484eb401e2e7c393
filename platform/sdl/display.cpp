// SPDX-License-Identifier: MIT
// The window and its frame: what changed on the form since the last frame,
// repainted straight into the window's pixels and sent up as a few small
// rectangles.
#include "platform/sdl/display.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/shared/frame_grid.h"
#include "platform/shared/icon.h"
#include "platform/shared/screen_scale.h"
#include "platform/sdl/desktop_dpi.h"
#include "platform/sdl/x11/x11_session.h"

namespace kvelt::sdl {

namespace {

// How often, after asking for full screen, the window's place is checked.
// SDL refuses a window wider or taller than this ("Window is too large").
constexpr int kLargestWindowSide = 16384;
constexpr Nanos kFullScreenCheck = std::chrono::milliseconds(250);
// Around a frame that no longer fills the window.
constexpr Colour kMargin{0, 0, 0};

#ifndef _WIN32
// SDL hands X11 one size of icon, which taskbars and task switchers scale:
// 64 pixels halves cleanly to 32 and quarters to 16.
constexpr int kIconSize = 64;

// The desktop entry's picture, so that taskbars and task switchers show the
// game's own icon rather than a generic one. On Windows the window has it
// already from the executable's resources, each size drawn for its size,
// which a 64-pixel picture scaled down would only blur.
void SetIcon(SDL_Window* window) {
    std::vector<std::uint32_t> pixels = IconPixels(kIconSize);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}
#endif

}  // namespace

std::unique_ptr<Display> Display::Open(std::string& error) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0) {
        error = std::string("cannot read the screen's size: ") + SDL_GetError();
        return nullptr;
    }
    if (bounds.w > kLargestWindowSide || bounds.h > kLargestWindowSide) {
        error = "the screen is " + std::to_string(bounds.w) + "x" + std::to_string(bounds.h) +
                " pixels, larger than a window can be (" + std::to_string(kLargestWindowSide) + " a side)";
        return nullptr;
    }
    SDL_DisplayMode mode;
    const int refreshRate =
        UsableRefreshRate(SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0);

    // Full screen from creation: SDL then gives the window the display's
    // bounds before the X window exists, which works with no window manager.
    // In the taskbar and the task switcher like any other program: window
    // managers leave a skip-taskbar window out of Alt+Tab, so a player who
    // switched away could not switch back. High-DPI: on a scaled Wayland
    // output the window has the output's real pixels, not a scaled-up
    // picture. Resizable, though it has no border to drag: SDL otherwise
    // pins its size in the window manager's hints, and a window manager
    // could not fit it to a screen that changes size.
    const Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN |
                         SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (window == nullptr) {
        error = "cannot open a " + std::to_string(bounds.w) + "x" + std::to_string(bounds.h) +
                " window: " + SDL_GetError();
        return nullptr;
    }
#ifndef _WIN32
    SetIcon(window);
#endif
    std::unique_ptr<FrameTarget> target = FrameTarget::For(window, error);
    if (target && target->Begin() == FrameTarget::Pixels::Lost) {
        error = std::string("the window has no pixels to draw in: ") + SDL_GetError();
        target.reset();
    }
    if (!target) {
        SDL_DestroyWindow(window);
        return nullptr;
    }
    const int width = target->Width();
    const int height = target->Height();
    const double dpi = DesktopDpi(window);
    return std::unique_ptr<Display>(new Display(window, std::move(target), width, height, dpi, refreshRate));
}

Display::Display(SDL_Window* window, std::unique_ptr<FrameTarget> target, int width, int height, double dpi,
                 int refreshRate)
    : window_(window),
      target_(std::move(target)),
      width_(width),
      height_(height),
      dpi_(dpi),
      zoom_(DisplayPixelsPerScreenPixel(height, dpi)),
      refreshRate_(refreshRate),
      scale_(zoom_, dpi) {
    Fit(width, height);
    shown_.reserve(32);
}

Display::~Display() {
    target_.reset();
    SDL_DestroyWindow(window_);
}

float Display::ScreenWidthTwips() const { return static_cast<float>(width_ * TwipsPerPixel(dpi_) / zoom_); }

float Display::ScreenHeightTwips() const { return static_cast<float>(height_ * TwipsPerPixel(dpi_) / zoom_); }

void Display::SetCaption(const std::string& caption) { SDL_SetWindowTitle(window_, caption.c_str()); }

void Display::Show() {
    // Not full screen to SDL while mapping: SDL 2.26 on X11 then waits up
    // to 100 ms for a window manager to act on the request, all of it when
    // there is none, and the first frame would wait with it. The window
    // already has the display's bounds from its creation; on X11 the
    // window manager is asked for full screen through the window's state.
    SDL_SetWindowFullscreen(window_, 0);
    fullScreenAtMap_ = AskFullScreenAtMap(window_);
    SDL_ShowWindow(window_);
    if (fullScreenAtMap_) {
        KeepFullScreenAfterMap(window_);
    }
}

void Display::EnterFullScreen(Nanos now) {
    lastFullScreenCheck_ = now;
    if (!fullScreenAtMap_) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void Display::KeepFullScreen(Nanos now) {
    if (fullScreenChecks_ <= 0 || now - lastFullScreenCheck_ < kFullScreenCheck) {
        return;
    }
    --fullScreenChecks_;
    lastFullScreenCheck_ = now;
    if (!AtScreenCorner(window_)) {
        // Through SDL this time, whether or not the window was marked at
        // map; where SDL holds it as full screen already, only leaving and
        // entering again sends a new request.
        fullScreenAtMap_ = false;
        SDL_SetWindowFullscreen(window_, 0);
        EnterFullScreen(now);
    }
}

void Display::Fit(int targetWidth, int targetHeight) {
    // The game's screen keeps the size start-up read; only how large it is
    // drawn follows the window.
    const double fit = std::min(double(targetWidth) / width_, double(targetHeight) / height_);
    const int w = std::min(targetWidth, static_cast<int>(std::lround(width_ * fit)));
    const int h = std::min(targetHeight, static_cast<int>(std::lround(height_ * fit)));
    scale_ = PixelScale(zoom_ * fit, dpi_);
    frame_ = {(targetWidth - w) / 2, (targetHeight - h) / 2, w, h};
    targetWidth_ = targetWidth;
    targetHeight_ = targetHeight;
}

void Display::ToFrame(int& x, int& y) const {
    int points = 0;
    int pointsHigh = 0;
    SDL_GetWindowSize(window_, &points, &pointsHigh);
    if (points > 0 && pointsHigh > 0) {
        x = static_cast<int>(std::floor((x + 0.5) * targetWidth_ / points));
        y = static_cast<int>(std::floor((y + 0.5) * targetHeight_ / pointsHigh));
    }
    x -= frame_.x;
    y -= frame_.y;
}

void Display::Repaint(const Form& form, Picture& picture, const PixelRect& area) {
    PaintForm(picture, form, scale_, area);
}

void Display::PaintWhole(const Form& form) {
    const PixelRect target{-frame_.x, -frame_.y, targetWidth_, targetHeight_};
    Picture picture = target_->Open(target, frame_.x, frame_.y);
    if (frame_.w != targetWidth_ || frame_.h != targetHeight_) {
        picture.Fill(target, target, kMargin);
    }
    Repaint(form, picture, {0, 0, frame_.w, frame_.h});
    target_->Close();
}

bool Display::NeedsWhole(const Form& form) const { return repaint_ || shownForm_.NeedsWhole(form); }

bool Display::Changed(const Form& form) const { return showWhole_ || repaint_ || shownForm_.Changed(form); }

bool Display::Present(const Form& form) {
    if (!Changed(form)) {
        return false;
    }
    const FrameTarget::Pixels pixels = target_->Begin();
    if (pixels == FrameTarget::Pixels::Lost) {
        return false;
    }
    if (pixels == FrameTarget::Pixels::Fresh || target_->Width() != targetWidth_ ||
        target_->Height() != targetHeight_) {
        Fit(target_->Width(), target_->Height());
        repaint_ = true;
    }
    const PixelRect whole{0, 0, targetWidth_, targetHeight_};
    shown_.clear();
    if (NeedsWhole(form)) {
        repaint_ = false;
        PaintWhole(form);
        shownForm_.Remember(form);
        shown_.push_back(whole);
    } else {
        const PixelRect inside{0, 0, frame_.w, frame_.h};
        for (const PixelRect& dirty : shownForm_.FindDirty(form, scale_)) {
            const PixelRect area = Intersect(dirty, inside);
            if (area.Empty()) {
                continue;
            }
            Picture picture = target_->Open(area, frame_.x, frame_.y);
            Repaint(form, picture, area);
            target_->Close();
            shown_.push_back({area.x + frame_.x, area.y + frame_.y, area.w, area.h});
        }
        if (showWhole_) {
            shown_.assign(1, whole);
        }
    }
    // A frame that did not reach the screen goes up whole next time; the
    // pixels are already right.
    showWhole_ = !target_->Show(shown_);
    return true;
}

}  // namespace kvelt::sdl
