// The one window and what is on it. The window covers the whole desktop
// from its creation, with no border and no title bar, and has its icon in
// the taskbar and the task switcher.
// Painting is software into memory, and only the rectangles that changed
// reach the window, so a frame where the ball moved costs a few hundred
// pixels, not the screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/slider_widget.h"

struct SDL_Rect;
struct SDL_Surface;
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
    void EnterFullScreen();
    // The screen lost the picture (window exposed, resized, or its surface
    // lost): the whole frame goes up again at the next Present.
    void Invalidate() { uploadWhole_ = true; }
    // Paints and shows what changed on the form since the last call. Returns
    // whether anything reached the screen.
    bool Present(const Form& form);
    // Whether Present would have anything to show.
    bool Changed(const Form& form) const;

private:
    Display(SDL_Window* window, int width, int height, double factor, int refreshRate);
    bool NeedsWhole(const Form& form) const;
    void PaintCanvas(const Form& form);
    void Repaint(const Form& form, const PixelRect& area);
    void AddDirty(const PixelRect& before, const PixelRect& after);
    bool Blit(bool whole);

    SDL_Window* window_;
    int width_;
    int height_;
    PixelScale scale_;
    int refreshRate_;
    Picture canvas_;
    Picture frame_;
    SDL_Surface* frameSurface_ = nullptr;
    // The frame must be painted afresh from the form, as at the start.
    bool repaint_ = true;
    // The frame is right but the screen may not show it.
    bool uploadWhole_ = true;
    // Show marked the window full screen before mapping it.
    bool fullScreenAtMap_ = false;

    // What the screen shows now, to compare the form against.
    Colour shownBackColor_;
    std::size_t shownLines_ = 0;
    std::vector<Shape> shownShapes_;
    std::vector<SliderLook> shownSliders_;
    std::vector<PixelRect> dirty_;
    std::vector<SDL_Rect> dirtyRects_;
};

}  // namespace kvelt::sdl
