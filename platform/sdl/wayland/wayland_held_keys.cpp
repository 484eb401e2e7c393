// SPDX-License-Identifier: MIT
// The compositor's word on held keys, from wl_keyboard's enter, key and
// leave events.
//
// A compositor sends the keys already held with the enter event alone: a
// key held while the game's window comes up, while the player switches back
// to it, or as a keyboard that came back (a virtual one, a KVM switch)
// delivers its first event. SDL 2.26 reads none of that list and 2.32 and
// SDL 3 only its modifiers, so such a key stays up for the game until it is
// pressed again. The compositor sends the same events to every keyboard a
// client asks of a seat, so the game asks for one of its own beside SDL's.
#include "platform/sdl/wayland/wayland_held_keys.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#endif

#include "platform/sdl/native_window.h"

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

namespace {

// The kernel's key codes (linux/input-event-codes.h) of the keys the game
// reads, at the places SDL's scancodes name: the letters as on a US
// keyboard, where SDL's letter scancodes are.
constexpr std::pair<int, unsigned> kKeyCodes[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_UP, 103},  {SDL_SCANCODE_LEFT, 105}, {SDL_SCANCODE_RIGHT, 106},
    {SDL_SCANCODE_DOWN, 108}, {SDL_SCANCODE_A, 30},    {SDL_SCANCODE_B, 48},     {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_D, 32},     {SDL_SCANCODE_E, 18},    {SDL_SCANCODE_F, 33},     {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},     {SDL_SCANCODE_I, 23},    {SDL_SCANCODE_J, 36},     {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},     {SDL_SCANCODE_M, 50},    {SDL_SCANCODE_N, 49},     {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},     {SDL_SCANCODE_Q, 16},    {SDL_SCANCODE_R, 19},     {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_T, 20},     {SDL_SCANCODE_U, 22},    {SDL_SCANCODE_V, 47},     {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_X, 45},     {SDL_SCANCODE_Y, 21},    {SDL_SCANCODE_Z, 44},
};

// wl_keyboard.release came with version 3; before it, destroying the proxy
// is all a client can do.
constexpr unsigned kSeatVersion = 5;

WaylandHeldKeys* Self(void* data) { return static_cast<WaylandHeldKeys*>(data); }

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        Self(data)->OnSeat(registry, name, version);
    }
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) { Self(data)->OnCapabilities(capabilities); }

void SeatName(void*, wl_seat*, const char*) {}

void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); }

void Enter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys) {
    Self(data)->Entered(keys->data, keys->size);
}

void Leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) { Self(data)->Left(); }

void KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    Self(data)->Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}

void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

constexpr wl_registry_listener kRegistryListener{Global, GlobalRemoved};
constexpr wl_seat_listener kSeatListener{Capabilities, SeatName};
constexpr wl_keyboard_listener kKeyboardListener{Keymap, Enter, Leave, KeyEvent, Modifiers, RepeatInfo};

}  // namespace

std::unique_ptr<WaylandHeldKeys> WaylandHeldKeys::Follow(SDL_Window* window) {
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::Wayland || native.waylandDisplay == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<WaylandHeldKeys>(new WaylandHeldKeys(native.waylandDisplay));
}

// On the default queue, which SDL dispatches when it pumps: no round trip
// here, the seat and its keyboard come with SDL's next pumps, and a
// compositor sends a keyboard made while the window has the focus an enter
// event of its own.
WaylandHeldKeys::WaylandHeldKeys(wl_display* display) : registry_(wl_display_get_registry(display)) {
    wl_registry_add_listener(registry_, &kRegistryListener, this);
}

WaylandHeldKeys::~WaylandHeldKeys() {
    OnCapabilities(0);
    if (seat_ != nullptr) {
        if (seatVersion_ >= WL_SEAT_RELEASE_SINCE_VERSION) {
            wl_seat_release(seat_);
        } else {
            wl_seat_destroy(seat_);
        }
    }
    wl_registry_destroy(registry_);
}

void WaylandHeldKeys::OnSeat(wl_registry* registry, unsigned name, unsigned version) {
    // SDL 2 takes the first seat a compositor announces, and so does this.
    if (seat_ != nullptr) {
        return;
    }
    seatVersion_ = std::min(version, kSeatVersion);
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, seatVersion_));
    wl_seat_add_listener(seat_, &kSeatListener, this);
}

void WaylandHeldKeys::OnCapabilities(unsigned capabilities) {
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if (!keyboard && keyboard_ != nullptr) {
        if (seatVersion_ >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(keyboard_);
        } else {
            wl_keyboard_destroy(keyboard_);
        }
        keyboard_ = nullptr;
        held_.reset();
    }
}

void WaylandHeldKeys::Entered(const void* keys, std::size_t bytes) {
    held_.reset();
    const auto* codes = static_cast<const std::uint32_t*>(keys);
    for (std::size_t i = 0; i < bytes / sizeof(std::uint32_t); ++i) {
        if (codes[i] < held_.size()) {
            held_.set(codes[i]);
        }
    }
}

void WaylandHeldKeys::Key(unsigned key, bool pressed) {
    if (key < held_.size()) {
        held_.set(key, pressed);
    }
}

void WaylandHeldKeys::Left() { held_.reset(); }

bool WaylandHeldKeys::Held(int scancode) const {
    for (const auto& [known, code] : kKeyCodes) {
        if (known == scancode) {
            return held_.test(code);
        }
    }
    return false;
}

#else

std::unique_ptr<WaylandHeldKeys> WaylandHeldKeys::Follow(SDL_Window*) { return nullptr; }
WaylandHeldKeys::~WaylandHeldKeys() = default;
bool WaylandHeldKeys::Held(int) const { return false; }
void WaylandHeldKeys::OnSeat(wl_registry*, unsigned, unsigned) {}
void WaylandHeldKeys::OnCapabilities(unsigned) {}
void WaylandHeldKeys::Entered(const void*, std::size_t) {}
void WaylandHeldKeys::Key(unsigned, bool) {}
void WaylandHeldKeys::Left() {}

#endif

}  // namespace kvelt::sdl
