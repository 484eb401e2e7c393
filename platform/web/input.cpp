// SPDX-License-Identifier: MIT
// The page's keys and mouse, through emscripten's HTML5 event callbacks.
#include "platform/web/input.h"

#include <emscripten/html5.h>

#include <algorithm>

#include "platform/web/canvas.h"
#include "platform/game_keys.h"

namespace kvelt::web {

namespace {

const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;
// The wheel is the canvas's: browsers take a wheel listener on the window
// for a passive one, whose preventDefault they ignore, and scroll the page
// (or the site's page around a frame) under the slider the wheel steps.
const char* const kCanvas = "#canvas";

// Returning true stops the browser's own action: the arrows would scroll
// the page, and Escape would leave the browser's full screen, which the
// player may have asked for.
EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* event, void* input) {
    return static_cast<Input*>(input)->OnKey(type == EMSCRIPTEN_EVENT_KEYDOWN, event->key, event->code);
}

EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* event, void* input) {
    static_cast<Input*>(input)->OnMouse(type, event->clientX, event->clientY, event->buttons, event->button);
    return EM_FALSE;
}

EM_BOOL WheelCallback(int, const EmscriptenWheelEvent* event, void* input) {
    static_cast<Input*>(input)->OnWheel(event->mouse.clientX, event->mouse.clientY, event->deltaY);
    return EM_TRUE;
}

// A key let go while the page did not have the focus never sends its keyup.
EM_BOOL Blur(int, const EmscriptenFocusEvent*, void* input) {
    static_cast<Input*>(input)->ReleaseAll();
    return EM_FALSE;
}

EM_BOOL Hidden(int, const EmscriptenVisibilityChangeEvent*, void* input) {
    static_cast<Input*>(input)->ReleaseAll();
    return EM_FALSE;
}

bool IsLatinLetter(const std::string& key) {
    return key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z'));
}

}  // namespace

std::int32_t VirtualKeyOf(const std::string& key, const std::string& code) {
    std::int32_t virtualKey = 0;
    if (key == "Escape") {
        virtualKey = vk::Escape;
    } else if (key == "ArrowUp") {
        virtualKey = vk::Up;
    } else if (key == "ArrowDown") {
        virtualKey = vk::Down;
    } else if (IsLatinLetter(key)) {
        virtualKey = key[0] & ~0x20;
    } else if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        virtualKey = code[3];
    }
    return IsGameKey(virtualKey) ? virtualKey : 0;
}

Input::Input(const Canvas& canvas) : canvas_(canvas) {
    emscripten_set_keydown_callback(kWindow, this, EM_FALSE, &KeyCallback);
    emscripten_set_keyup_callback(kWindow, this, EM_FALSE, &KeyCallback);
    emscripten_set_mousedown_callback(kWindow, this, EM_FALSE, &MouseCallback);
    emscripten_set_mouseup_callback(kWindow, this, EM_FALSE, &MouseCallback);
    emscripten_set_mousemove_callback(kWindow, this, EM_FALSE, &MouseCallback);
    emscripten_set_wheel_callback(kCanvas, this, EM_FALSE, &WheelCallback);
    emscripten_set_blur_callback(kWindow, this, EM_FALSE, &Blur);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, &Hidden);
}

Input::~Input() {
    // The page's keys are the browser's own again once the game has ended.
    emscripten_html5_remove_all_event_listeners();
}

bool Input::OnKey(bool down, const char* key, const char* code) {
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

std::int16_t Input::KeyState(std::int32_t virtualKey) const {
    const bool held = std::any_of(held_.begin(), held_.end(),
                                  [virtualKey](const Held& h) { return h.virtualKey == virtualKey; });
    return held ? static_cast<std::int16_t>(-32768) : std::int16_t{0};
}

void Input::OnMouse(int type, double cssX, double cssY, int buttons, int button) {
    PointerEvent pointer;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
        case EMSCRIPTEN_EVENT_MOUSEUP:
            // The DOM counts the main button as 0.
            if (button != 0) {
                return;
            }
            pointer.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PointerEvent::Kind::Press : PointerEvent::Kind::Release;
            break;
        default:
            pointer.held = (buttons & 1) != 0;
            break;
    }
    canvas_.ToFrame(cssX, cssY, pointer.x, pointer.y);
    pointer_.push_back(pointer);
}

void Input::OnWheel(double cssX, double cssY, double deltaY) {
    if (deltaY == 0) {
        return;
    }
    // The DOM's positive delta scrolls down, towards the player.
    PointerEvent pointer{.kind = PointerEvent::Kind::Wheel, .notches = deltaY < 0 ? 1 : -1};
    canvas_.ToFrame(cssX, cssY, pointer.x, pointer.y);
    pointer_.push_back(pointer);
}

void Input::BeforeTicks() {}

void Input::TakePointer(const std::function<bool(const PointerEvent&)>& handle) {
    std::vector<PointerEvent> taken;
    taken.swap(pointer_);
    for (const PointerEvent& pointer : taken) {
        if (!handle(pointer)) {
            return;
        }
    }
}

}  // namespace kvelt::web
