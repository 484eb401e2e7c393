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

    // Called by the loop after window-system events may have been off for
    // a moment (sdl2-compat turns them off whenever a subsystem starts, and
    // the sound thread starts SDL's audio while the loop pumps): a switch
    // made then reached no one, so the group is read once and a change
    // passed on as a switch.
    void CatchUp();

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    // The event type of XKB's events on this display; none while negative.
    int xkbEventType_ = -1;
    // The group SDL was last told of.
    int group_ = 0;

    void Announce();
};

}  // namespace kvelt::sdl
