// SPDX-License-Identifier: MIT
// What Runtime::Create sets before SDL starts: the drivers to try and in
// which order, and what SDL's libraries may leave behind. Each build
// supplies one start_up_policy file; the loop itself does not change.
#pragma once

namespace kvelt::sdl {

// Before SDL_Init: only video drivers that show a window. Returns whether
// any desktop session is named in the environment, for the error line
// when none opens.
bool PreferVisibleVideoDrivers();

// Before SDL_Init: the Wayland app id and the X11 window class that name
// the game's desktop entry.
void NameTheWindowAfterTheDesktopEntry();

// Before SDL_Init: no session bus started for the game's sake.
void KeepDBusFromLaunchingABus();

// Before the sound thread opens the device: the sound systems to try, in
// the order that reaches the speakers soonest.
void PreferAudioDrivers();

}  // namespace kvelt::sdl
