// SPDX-License-Identifier: MIT
// The page's keys, mouse and fingers, through emscripten's HTML5 event
// callbacks, and its gamepads through the Gamepad API.
#include "platform/web/input.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>

#include "platform/web/canvas.h"
#include "platform/game_keys.h"

namespace kvelt::web {

namespace {

const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;
// The wheel and the fingers are the canvas's: browsers take a wheel or
// touch listener on the window or the document for a passive one, whose
// preventDefault they ignore, and scroll the page (or the site's page
// around a frame) under the slider the wheel steps, or scroll and zoom it
// under the fingers.
const char* const kCanvas = "#canvas";

// With no pad connected, the pads are looked for this seldom (besides when
// the page says one came): a browser that sends no such event still has its
// pad found within a second, and the page costs nothing for it meanwhile.
constexpr double kPadLookMs = 1000;
constexpr int kMostPads = 8;

// The d-pad's up and down and Back, as ReadPads hands them over.
enum PadBits { kPadUp = 1, kPadDown = 2, kPadBack = 4 };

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

// Returning true stops the browser's own action on the fingers: scrolling,
// zooming, selecting, the long press's menu, and the mouse events it would
// make of a tap, which would press a slider a second time.
EM_BOOL TouchCallback(int type, const EmscriptenTouchEvent* event, void* data) {
    auto* input = static_cast<Input*>(data);
    const Input::Touch touch = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Input::Touch::Down
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Input::Touch::Move
                                                                    : Input::Touch::Up;
    const int count = std::min(event->numTouches, static_cast<int>(std::size(event->touches)));
    for (int i = 0; i < count; ++i) {
        const EmscriptenTouchPoint& point = event->touches[i];
        if (point.isChanged) {
            input->OnTouch(touch, point.identifier, point.clientX, point.clientY);
        }
    }
    return EM_TRUE;
}

EM_BOOL PadCallback(int, const EmscriptenGamepadEvent*, void* input) {
    static_cast<Input*>(input)->OnPadsChanged();
    return EM_FALSE;
}

// The connected pads in the standard layout: for each, its index and its
// d-pad up and down and Back (buttons 12, 13 and 8) as PadBits in `pads`,
// and its left stick's vertical axis (axis 1, down positive) in `tilts`.
// A pad of another layout is named once on the console and left out.
EM_JS(int, ReadPads, (int* pads, double* tilts, int capacity), {
    const all = navigator.getGamepads ? navigator.getGamepads() : null;
    if (!all) return 0;
    let n = 0;
    for (let i = 0; i < all.length && n < capacity; ++i) {
        const pad = all[i];
        if (!pad || !pad.connected) continue;
        if (pad.mapping !== "standard") {
            const warned = Module["kveltOtherPads"] = Module["kveltOtherPads"] || {};
            if (!warned[pad.index + " " + pad.id]) {
                warned[pad.index + " " + pad.id] = true;
                console.warn("kvelt: the gamepad \"" + pad.id + "\" has no standard layout; it is ignored");
            }
            continue;
        }
        const pressed = function(b) {
            const button = pad.buttons[b];
            return button !== undefined && (typeof button === "object" ? button.pressed : button === 1);
        };
        HEAP32[(pads >> 2) + 2 * n] = pad.index;
        HEAP32[(pads >> 2) + 2 * n + 1] = (pressed(12) ? 1 : 0) | (pressed(13) ? 2 : 0) | (pressed(8) ? 4 : 0);
        HEAPF64[(tilts >> 3) + n] = pad.axes.length > 1 ? pad.axes[1] : 0;
        ++n;
    }
    return n;
});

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
    emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, &TouchCallback);
    emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, &TouchCallback);
    emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, &TouchCallback);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, &TouchCallback);
    emscripten_set_gamepadconnected_callback(this, EM_FALSE, &PadCallback);
    emscripten_set_gamepaddisconnected_callback(this, EM_FALSE, &PadCallback);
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
                                  [virtualKey](const Held& h) { return h.virtualKey == virtualKey; }) ||
                      pads_.Holds(virtualKey) || (form_ != nullptr && fingers_.Holds(virtualKey, *form_));
    return held ? static_cast<std::int16_t>(-32768) : std::int16_t{0};
}

void Input::ReleaseAll() {
    held_.clear();
    fingers_.Clear();
    if (sliderFinger_) {
        sliderFinger_.reset();
        pointer_.push_back({.kind = PointerEvent::Kind::Release});
    }
}

void Input::OnTouch(Touch touch, long finger, double cssX, double cssY) {
    if (form_ == nullptr) {
        return;
    }
    PointerEvent pointer;
    canvas_.ToFrame(cssX, cssY, pointer.x, pointer.y);
    const PixelScale& scale = canvas_.Scale();
    const double y = scale.ToTwips(pointer.y);
    switch (touch) {
        case Touch::Down:
            if (OnSlider(*form_, scale, pointer.x, pointer.y)) {
                // A second finger on a slider while one drags does nothing.
                if (!sliderFinger_) {
                    sliderFinger_ = finger;
                    pointer.kind = PointerEvent::Kind::Press;
                    pointer_.push_back(pointer);
                }
                return;
            }
            fingers_.Down(finger, scale.ToTwips(pointer.x), y, canvas_.ScreenWidthTwips());
            return;
        case Touch::Move:
            if (sliderFinger_ == finger) {
                pointer.held = true;
                pointer_.push_back(pointer);
            } else {
                fingers_.Move(finger, y);
            }
            return;
        case Touch::Up:
            if (sliderFinger_ == finger) {
                sliderFinger_.reset();
                pointer.kind = PointerEvent::Kind::Release;
                pointer_.push_back(pointer);
            } else {
                fingers_.Up(finger);
            }
            return;
    }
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

void Input::BeforeTicks() {
    const double now = emscripten_get_now();
    if (!pads_.Any() && !lookForPads_ && now - lastLookForPads_ < kPadLookMs) {
        return;
    }
    lookForPads_ = false;
    lastLookForPads_ = now;
    std::array<int, 2 * kMostPads> pads{};
    std::array<double, kMostPads> tilts{};
    const int count = ReadPads(pads.data(), tilts.data(), kMostPads);
    std::array<PadReading, kMostPads> present;
    for (int i = 0; i < count; ++i) {
        const int bits = pads[2 * i + 1];
        present[i] = {.pad = pads[2 * i],
                      .up = (bits & kPadUp) != 0,
                      .down = (bits & kPadDown) != 0,
                      .back = (bits & kPadBack) != 0,
                      .stickY = tilts[i]};
    }
    pads_.Update(std::span(present.data(), static_cast<std::size_t>(count)));
}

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
