// SPDX-License-Identifier: MIT
// Layout groups on X11. A keyboard set up with two layouts, say English and
// Russian, switches between them as groups of one key map, and SDL 2's X11
// driver reads the group only when the key map itself changes: after a
// switch it would go on naming the keys by the old layout. This watches the
// group and has SDL read its key map again at every switch, which SDL then
// announces as SDL_KEYMAPCHANGED. Under any other video driver it does
// nothing.
#pragma once

struct SDL_Window;
struct _XDisplay;
union SDL_Event;

namespace kvelt::sdl {

class LayoutGroups {
public:
    // Starts watching the group of the keyboard the window's display has.
    explicit LayoutGroups(SDL_Window* window);

    // Called by the loop for every SDL_SYSWMEVENT.
    void OnSystemEvent(const SDL_Event& event);

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    // The event type of XKB's events on this display; none while negative.
    int xkbEventType_ = -1;
};

}  // namespace kvelt::sdl
