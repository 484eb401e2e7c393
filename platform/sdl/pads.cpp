// SPDX-License-Identifier: MIT
// The pads, read once per pass of the loop while any is connected.
#include "platform/sdl/pads.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_version.h"

namespace kvelt::sdl {

namespace {

// While no pad is connected, how often SDL looks for one: as often as the
// loop pumps its events when nothing else happens.
constexpr Uint64 kLookForPadsEveryMs = 100;

// The pads' state is read, not evented: each of these would only fill the
// queue and wake the loop for nothing.
constexpr Uint32 kUnread[] = {
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_JOYBATTERYUPDATED,
    SDL_CONTROLLERAXISMOTION,
    SDL_CONTROLLERBUTTONDOWN,
    SDL_CONTROLLERBUTTONUP,
    SDL_CONTROLLERTOUCHPADDOWN,
    SDL_CONTROLLERTOUCHPADMOTION,
    SDL_CONTROLLERTOUCHPADUP,
    SDL_CONTROLLERSENSORUPDATE,
};

}  // namespace

PadInput::PadInput() {
    // SDL would otherwise read the pads whenever the loop pumps, and where
    // the loop's wait goes through SDL (Windows), it would poll every
    // millisecond while a pad is connected. The pads are read here instead,
    // once a pass, just before the ticks that poll the keys.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (!StartSubsystem(SDL_INIT_GAMECONTROLLER)) {
        std::fprintf(stderr, "kvelt: no pads: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
    for (const Uint32 type : kUnread) {
        SDL_EventState(type, SDL_IGNORE);
    }
}

// The subsystem goes with SDL_Quit, which the runtime leaves out while the
// sound thread may still be inside SDL: SDL counts its subsystems' users
// without a lock, so quitting one here could meet that thread's start of
// the audio.
PadInput::~PadInput() {
    for (const Pad& pad : pads_) {
        SDL_GameControllerClose(pad.controller);
    }
}

bool PadInput::OnEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
            // A controller with a mapping comes again as a controller event.
            if (SDL_IsGameController(event.jdevice.which) == SDL_FALSE) {
                char guid[33];
                SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(event.jdevice.which), guid, sizeof guid);
                const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
                std::fprintf(stderr, "kvelt: ignoring the pad \"%s\" (%s): SDL has no mapping for it\n",
                             name != nullptr ? name : "without a name", guid);
            }
            return true;
        case SDL_CONTROLLERDEVICEADDED: Open(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: Close(event.cdevice.which); return true;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMAPPED: return true;
        default: return false;
    }
}

void PadInput::Open(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& pad) { return pad.id == id; })) {
        return;
    }
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        std::fprintf(stderr, "kvelt: ignoring a pad that cannot be opened: %s\n", SDL_GetError());
        return;
    }
    pads_.push_back({id, controller});
}

void PadInput::Close(std::int32_t id) {
    const auto pad = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& open) { return open.id == id; });
    if (pad == pads_.end()) {
        return;
    }
    SDL_GameControllerClose(pad->controller);
    pads_.erase(pad);
}

void PadInput::BeforeTicks() {
    if (!started_) {
        return;
    }
    const Uint64 now = SDL_GetTicks64();
    if (pads_.empty()) {
        // A pad that went lets go of what it held.
        read_.Update({});
        if (now - lastLook_ < kLookForPadsEveryMs) {
            return;
        }
    }
    lastLook_ = now;
    // Reads every open pad and looks for pads that came or went; those are
    // announced as events, which the loop's next pass takes.
    SDL_GameControllerUpdate();
    std::vector<PadReading> readings;
    readings.reserve(pads_.size());
    for (const Pad& pad : pads_) {
        const auto pressed = [&pad](SDL_GameControllerButton button) {
            return SDL_GameControllerGetButton(pad.controller, button) != 0;
        };
        // SDL's axis runs from -32768 (fully up) to 32767.
        const double tilt = SDL_GameControllerGetAxis(pad.controller, SDL_CONTROLLER_AXIS_LEFTY) / 32768.0;
        readings.push_back({.pad = pad.id,
                            .up = pressed(SDL_CONTROLLER_BUTTON_DPAD_UP),
                            .down = pressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                            .back = pressed(SDL_CONTROLLER_BUTTON_BACK),
                            .stickY = tilt});
    }
    read_.Update(readings);
}

}  // namespace kvelt::sdl
