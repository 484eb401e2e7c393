// The window and its frame: what changed on the form since the last frame,
// repainted in memory and sent up as a few small rectangles.
#include "platform/sdl/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/icon.h"
#include "platform/sdl/screen_scale.h"
#include "platform/sdl/x11_session.h"

namespace kvelt::sdl {

namespace {

constexpr int kDefaultRefreshRate = 60;

// Two boxes far apart are cheaper as two rectangles than as the one that
// spans them (a re-serve moves the ball across the screen).
bool WorthJoining(const PixelRect& a, const PixelRect& b) {
    const PixelRect joined = Union(a, b);
    const long long apart = static_cast<long long>(a.w) * a.h + static_cast<long long>(b.w) * b.h;
    return static_cast<long long>(joined.w) * joined.h <= 2 * apart;
}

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
        error = SDL_GetError();
        return nullptr;
    }
    SDL_DisplayMode mode;
    const int refreshRate =
        SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : kDefaultRefreshRate;

    // Full screen from creation: SDL then gives the window the display's
    // bounds before the X window exists, which works with no window manager.
    // In the taskbar and the task switcher like any other program: window
    // managers leave a skip-taskbar window out of Alt+Tab, so a player who
    // switched away could not switch back.
    const Uint32 flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
#ifndef _WIN32
    SetIcon(window);
#endif
    return std::unique_ptr<Display>(
        new Display(window, bounds.w, bounds.h, DisplayPixelsPerScreenPixel(bounds.h), refreshRate));
}

Display::Display(SDL_Window* window, int width, int height, double factor, int refreshRate)
    : window_(window),
      width_(width),
      height_(height),
      scale_(factor),
      refreshRate_(refreshRate),
      canvas_(width, height),
      frame_(width, height) {
    frameSurface_ = SDL_CreateRGBSurfaceWithFormatFrom(frame_.Pixels(), width, height, 32, width * 4,
                                                       SDL_PIXELFORMAT_RGB888);
    if (frameSurface_ != nullptr) {
        SDL_SetSurfaceBlendMode(frameSurface_, SDL_BLENDMODE_NONE);
    }
    dirty_.reserve(32);
    dirtyRects_.reserve(32);
}

Display::~Display() {
    SDL_FreeSurface(frameSurface_);
    SDL_DestroyWindow(window_);
}

float Display::ScreenWidthTwips() const {
    return static_cast<float>(width_ * kTwipsPerPixel / scale_.Factor());
}

float Display::ScreenHeightTwips() const {
    return static_cast<float>(height_ * kTwipsPerPixel / scale_.Factor());
}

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
}

void Display::EnterFullScreen() {
    if (!fullScreenAtMap_) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void Display::PaintCanvas(const Form& form) {
    canvas_.Fill(canvas_.Whole(), form.BackColor);
    for (const CanvasLine& line : form.CanvasLines()) {
        canvas_.Line(line, scale_);
    }
    shownBackColor_ = form.BackColor;
    shownLines_ = form.CanvasLines().size();
}

void Display::Repaint(const Form& form, const PixelRect& area) {
    frame_.CopyFrom(canvas_, area);
    for (const Shape* shape : form.Shapes()) {
        if (!Intersect(BoundsOf(*shape, scale_), area).Empty()) {
            frame_.Paint(*shape, scale_, area);
        }
    }
    for (const Slider* slider : form.Sliders()) {
        const SliderLook look = SliderLook::Of(*slider);
        if (!Intersect(BoundsOf(look, scale_), area).Empty()) {
            PaintSlider(frame_, look, scale_, area);
        }
    }
}

void Display::AddDirty(const PixelRect& before, const PixelRect& after) {
    if (WorthJoining(before, after)) {
        dirty_.push_back(Union(before, after));
    } else {
        dirty_.push_back(before);
        dirty_.push_back(after);
    }
}

bool Display::NeedsWhole(const Form& form) const {
    return repaint_ || form.BackColor != shownBackColor_ || form.CanvasLines().size() != shownLines_ ||
           form.Shapes().size() != shownShapes_.size() || form.Sliders().size() != shownSliders_.size();
}

bool Display::Changed(const Form& form) const {
    if (uploadWhole_ || NeedsWhole(form)) {
        return true;
    }
    for (std::size_t i = 0; i < shownShapes_.size(); ++i) {
        if (!(*form.Shapes()[i] == shownShapes_[i])) {
            return true;
        }
    }
    for (std::size_t i = 0; i < shownSliders_.size(); ++i) {
        if (!(SliderLook::Of(*form.Sliders()[i]) == shownSliders_[i])) {
            return true;
        }
    }
    return false;
}

bool Display::Present(const Form& form) {
    if (!Changed(form)) {
        return false;
    }
    const bool whole = NeedsWhole(form);
    dirty_.clear();
    if (whole) {
        repaint_ = false;
        PaintCanvas(form);
        Repaint(form, frame_.Whole());
        shownShapes_.clear();
        shownSliders_.clear();
        for (const Shape* shape : form.Shapes()) {
            shownShapes_.push_back(*shape);
        }
        for (const Slider* slider : form.Sliders()) {
            shownSliders_.push_back(SliderLook::Of(*slider));
        }
    } else {
        for (std::size_t i = 0; i < shownShapes_.size(); ++i) {
            const Shape& now = *form.Shapes()[i];
            if (!(now == shownShapes_[i])) {
                AddDirty(BoundsOf(shownShapes_[i], scale_), BoundsOf(now, scale_));
                shownShapes_[i] = now;
            }
        }
        for (std::size_t i = 0; i < shownSliders_.size(); ++i) {
            const SliderLook now = SliderLook::Of(*form.Sliders()[i]);
            if (!(now == shownSliders_[i])) {
                AddDirty(BoundsOf(shownSliders_[i], scale_), BoundsOf(now, scale_));
                shownSliders_[i] = now;
            }
        }
        for (const PixelRect& area : dirty_) {
            Repaint(form, area);
        }
    }
    // A frame that did not reach the screen goes up whole next time; the
    // picture in memory is already right.
    uploadWhole_ = !Blit(whole || uploadWhole_);
    return true;
}

bool Display::Blit(bool whole) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr || frameSurface_ == nullptr) {
        return false;
    }
    const PixelRect reach{0, 0, std::min(width_, target->w), std::min(height_, target->h)};
    dirtyRects_.clear();
    if (whole) {
        dirty_.assign(1, reach);
    }
    for (const PixelRect& area : dirty_) {
        const PixelRect clipped = Intersect(area, reach);
        if (clipped.Empty()) {
            continue;
        }
        SDL_Rect rect{clipped.x, clipped.y, clipped.w, clipped.h};
        SDL_Rect to = rect;
        SDL_BlitSurface(frameSurface_, &rect, target, &to);
        dirtyRects_.push_back(rect);
    }
    if (dirtyRects_.empty()) {
        return true;
    }
    return SDL_UpdateWindowSurfaceRects(window_, dirtyRects_.data(), static_cast<int>(dirtyRects_.size())) == 0;
}

}  // namespace kvelt::sdl
