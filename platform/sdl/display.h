// SPDX-License-Identifier: MIT
// The one window and what is on it. The window covers the whole desktop
// from its creation, with no border and no title bar, and has its icon in
// the taskbar and the task switcher.
// Painting is software, straight into the window's pixels (frame_target.h),
// and only the rectangles that changed are repainted and sent up, so a frame
// where the ball moved costs a few hundred pixels, not the screen.
//
// The screen is read once, at start-up: its size in twips, and the pixel
// scale the frame is painted at. A window that later changes size (a new
// resolution, another monitor) shows the same frame scaled to fit, its
// proportions kept, centred on black.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/shared/nanos.h"
#include "platform/shared/picture.h"
#include "platform/form.h"
#include "platform/sdl/frame_target.h"
#include "platform/shared/shown_form.h"

struct SDL_Window;

namespace kvelt::sdl {

class Display {
public:
    // Creates the window, hidden, at the primary display's bounds. Returns
    // nothing, with a reason in `error`, when there is no display to use.
    static std::unique_ptr<Display> Open(std::string& error);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // The screen as the game sees it, in twips.
    float ScreenWidthTwips() const;
    float ScreenHeightTwips() const;
    // Twips to the frame's pixels as the window now shows them.
    const PixelScale& Scale() const { return scale_; }
    int RefreshRate() const { return refreshRate_; }
    SDL_Window* Window() const { return window_; }

    // Maps the window, at the display's bounds it was created with, and on
    // X11 already marked full screen for the window manager to honour.
    // Called once, after Load; the first Present follows, then
    // EnterFullScreen. The window manager's name for the window; set before
    // Show.
    void SetCaption(const std::string& caption);
    void Show();
    // Asks for full screen where Show could not mark it. SDL blocks here for
    // up to 100 ms when there is no window manager to answer, so this comes
    // after the first frame is up rather than before it.
    void EnterFullScreen(Nanos now);
    // Asks for full screen again where the window is not at the screen's
    // corner, checked four times a second for the first second. Weston's
    // XWayland window manager now and then misses the request, marked at
    // map or made after it, while it is still taking the window on, and
    // places it as an ordinary window; a later request is heeded. Called on
    // every turn of the loop, and cheap once it is done.
    void KeepFullScreen(Nanos now);
    // The screen lost the picture (window exposed): the whole frame goes up
    // again at the next Present.
    void Invalidate() { showWhole_ = true; }
    // The window changed size: its pixels may be new ones, even at the same
    // size and address (Windows, Wine), so the next Present paints them all,
    // fitted to the window as it is then.
    void Resized() { repaint_ = true; }
    // Paints and shows what changed on the form since the last call. Returns
    // whether anything reached the screen.
    bool Present(const Form& form);
    // Whether Present would have anything to show.
    bool Changed(const Form& form) const;
    // A point of a mouse event, in the window's coordinates, in the frame's
    // pixels.
    void ToFrame(int& x, int& y) const;

private:
    Display(SDL_Window* window, std::unique_ptr<FrameTarget> target, int width, int height, double dpi,
            int refreshRate);
    void Fit(int targetWidth, int targetHeight);
    bool NeedsWhole(const Form& form) const;
    void PaintWhole(const Form& form);
    void Repaint(const Form& form, Picture& picture, const PixelRect& area);

    SDL_Window* window_;
    std::unique_ptr<FrameTarget> target_;
    // The frame's size in pixels at start-up, which sets the game's screen.
    int width_;
    int height_;
    double dpi_;
    double zoom_;
    int refreshRate_;
    // The frame as the window shows it now: its scale, and where it lies.
    PixelScale scale_;
    PixelRect frame_;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    // Checks of the window's place left, and when it was last checked or
    // full screen last asked for.
    int fullScreenChecks_ = 4;
    Nanos lastFullScreenCheck_{};
    // Everything must be painted afresh from the form, as at the start.
    bool repaint_ = true;
    // Everything is painted but the screen may not show it.
    bool showWhole_ = true;
    // Show marked the window full screen before mapping it.
    bool fullScreenAtMap_ = false;

    // What the screen shows now, to compare the form against, and the
    // rectangles the last Present sent up.
    ShownForm shownForm_;
    std::vector<PixelRect> shown_;
};

}  // namespace kvelt::sdl
