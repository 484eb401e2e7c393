// SPDX-License-Identifier: MIT
// The keys a Wayland compositor says are held, read from a keyboard of the
// game's own on the seat SDL uses: SDL does not read the keys a keyboard
// already holds when it enters the window.
#pragma once

#include <bitset>
#include <memory>

struct SDL_Window;
struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;

namespace kvelt::sdl {

class WaylandHeldKeys {
public:
    // Nothing where the window is not a Wayland one, or SDL was built
    // without Wayland. Called by the keyboard once the window exists; its
    // events come in on SDL's own queue, so they are read when SDL pumps,
    // as SDL's own key state is.
    static std::unique_ptr<WaylandHeldKeys> Follow(SDL_Window* window);
    ~WaylandHeldKeys();
    WaylandHeldKeys(const WaylandHeldKeys&) = delete;
    WaylandHeldKeys& operator=(const WaylandHeldKeys&) = delete;

    // Whether the key at SDL's scancode is held as the compositor last
    // said; only the keys the game asks for are known (Escape, the arrows,
    // the letters), any other is not held.
    bool Held(int scancode) const;

    // The Wayland client library's listeners.
    void OnSeat(wl_registry* registry, unsigned name, unsigned version);
    void OnCapabilities(unsigned capabilities);
    void Entered(const void* keys, std::size_t bytes);
    void Key(unsigned key, bool pressed);
    void Left();

private:
    explicit WaylandHeldKeys(wl_display* display);

    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    unsigned seatVersion_ = 0;
    // By the kernel's key code, as Wayland numbers keys.
    std::bitset<256> held_;
};

}  // namespace kvelt::sdl
