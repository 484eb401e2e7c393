// SPDX-License-Identifier: MIT
// The page's keys and mouse, through emscripten's HTML5 event callbacks.
#include "platform/sdl/web_input.h"

#include <SDL_events.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "platform/sdl/web_canvas.h"
#include "platform/services.h"

namespace kvelt::sdl {

namespace {

const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;

// Returning true stops the browser's own action: the arrows would scroll
// the page, and Escape would leave the browser's full screen, which the
// player may have asked for.
EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* event, void* input) {
    return static_cast<WebInput*>(input)->OnKey(type == EMSCRIPTEN_EVENT_KEYDOWN, event->key, event->code);
}

EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* event, void* input) {
    static_cast<WebInput*>(input)->OnMouse(type, event->clientX, event->clientY, event->buttons, event->button);
    return EM_FALSE;
}

EM_BOOL WheelCallback(int, const EmscriptenWheelEvent* event, void* input) {
    static_cast<WebInput*>(input)->OnWheel(event->mouse.clientX, event->mouse.clientY, event->deltaY);
    return EM_TRUE;
}

// A key let go while the page did not have the focus never sends its keyup.
EM_BOOL Blur(int, const EmscriptenFocusEvent*, void* input) {
    static_cast<WebInput*>(input)->ReleaseAll();
    return EM_FALSE;
}

EM_BOOL Hidden(int, const EmscriptenVisibilityChangeEvent*, void* input) {
    static_cast<WebInput*>(input)->ReleaseAll();
    return EM_FALSE;
}

bool IsLatinLetter(const std::string& key) {
    return key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'));
}

}  // namespace

std::int32_t VirtualKeyOf(const std::string& key, const std::string& code) {
    if (key == "Escape") return vk::Escape;
    if (key == "ArrowUp") return vk::Up;
    if (key == "ArrowDown") return vk::Down;
    char letter = 0;
    if (IsLatinLetter(key)) {
        letter = static_cast<char>(key[0] & ~0x20);
    } else if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        letter = code[3];
    }
    return letter == vk::A || letter == vk::Y ? std::int32_t{letter} : 0;
}

WebInput::WebInput(const WebCanvas& canvas) : canvas_(canvas) {
    emscripten_set_keydown_callback(kWindow, this, EM_FALSE, &KeyCallback);
    emscripten_set_keyup_callback(kWindow, this, EM_FALSE, &KeyCallback);
    emscripten_set_mousedown_callback(kWindow, this, EM_FALSE, &MouseCallback);
    emscripten_set_mouseup_callback(kWindow, this, EM_FALSE, &MouseCallback);
    emscripten_set_mousemove_callback(kWindow, this, EM_FALSE, &MouseCallback);
    emscripten_set_wheel_callback(kWindow, this, EM_FALSE, &WheelCallback);
    emscripten_set_blur_callback(kWindow, this, EM_FALSE, &Blur);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, &Hidden);
}

WebInput::~WebInput() {
    // The page's keys are the browser's own again once the game has ended.
    emscripten_html5_remove_all_event_listeners();
}

bool WebInput::OnKey(bool down, const char* key, const char* code) {
    const auto same = [code](const Held& h) { return h.code == code; };
    if (!down) {
        const auto held = std::find_if(held_.begin(), held_.end(), same);
        if (held == held_.end()) {
            return false;
        }
        held_.erase(held);
        return true;
    }
    // The key counts as what it was when pressed, whatever shift or a
    // layout switch makes it say on the way up.
    const std::int32_t virtualKey = VirtualKeyOf(key, code);
    if (virtualKey == 0) {
        return false;
    }
    if (std::none_of(held_.begin(), held_.end(), same)) {
        held_.push_back({code, virtualKey});
    }
    return true;
}

std::int16_t WebInput::KeyState(std::int32_t virtualKey) const {
    const bool held = std::any_of(held_.begin(), held_.end(),
                                  [virtualKey](const Held& h) { return h.virtualKey == virtualKey; });
    return held ? static_cast<std::int16_t>(-32768) : std::int16_t{0};
}

void WebInput::OnMouse(int type, double cssX, double cssY, int buttons, int button) {
    Mouse mouse{type, 0, 0, (buttons & 1) != 0, button, 0};
    canvas_.ToFrame(cssX, cssY, mouse.x, mouse.y);
    mouse_.push_back(mouse);
}

void WebInput::OnWheel(double cssX, double cssY, double deltaY) {
    if (deltaY == 0) {
        return;
    }
    // The DOM's positive delta scrolls down, towards the player.
    Mouse mouse{EMSCRIPTEN_EVENT_WHEEL, 0, 0, false, 0, deltaY < 0 ? 1 : -1};
    canvas_.ToFrame(cssX, cssY, mouse.x, mouse.y);
    mouse_.push_back(mouse);
}

void WebInput::TakeMouse(const std::function<bool(const SDL_Event&)>& handle) {
    std::vector<Mouse> taken;
    taken.swap(mouse_);
    for (const Mouse& mouse : taken) {
        SDL_Event event{};
        if (mouse.type == EMSCRIPTEN_EVENT_WHEEL) {
            event.type = SDL_MOUSEWHEEL;
            event.wheel.mouseX = mouse.x;
            event.wheel.mouseY = mouse.y;
            event.wheel.y = mouse.notches;
        } else if (mouse.type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            event.type = SDL_MOUSEMOTION;
            event.motion.x = mouse.x;
            event.motion.y = mouse.y;
            event.motion.state = mouse.leftHeld ? SDL_BUTTON_LMASK : 0;
        } else {
            event.type = mouse.type == EMSCRIPTEN_EVENT_MOUSEDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.x = mouse.x;
            event.button.y = mouse.y;
            // The DOM counts the main button as 0, SDL as 1.
            event.button.button = mouse.button == 0 ? SDL_BUTTON_LEFT : static_cast<Uint8>(mouse.button + 1);
        }
        if (!handle(event)) {
            return;
        }
    }
}

}  // namespace kvelt::sdl
