// SPDX-License-Identifier: MIT
/*
 * Pads and fingers for the end-to-end tests, where the machine has neither:
 * preloaded into the real game (LD_PRELOAD), this connects to the Unix
 * socket named in KVELT_STAND_IN_SOCKET and carries out one command a line,
 * answering each with "ok" or "error: why":
 *
 *   attach NAME            a pad SDL maps itself: a virtual game controller
 *   attach-unmapped NAME   a joystick no mapping fits
 *   axis NAME AXIS VALUE   SDL_GameControllerAxis number, -32768..32767
 *   button NAME BUTTON 0|1 SDL_GameControllerButton number
 *   detach NAME            the pad pulled out
 *   finger down|motion|up TOUCH FINGER X Y
 *                          a finger event, X and Y fractions of the window
 *
 * Pads go in through SDL's virtual joysticks, as a driver would add them;
 * fingers as the events SDL makes of a touch screen. The game is not told
 * and has no switch for any of this.
 */
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kMaxPads = 8;

struct Pad {
    char name[32];
    SDL_Joystick* joystick;
};

Pad pads[kMaxPads];

Pad* find_pad(const char* name) {
    for (int i = 0; i < kMaxPads; ++i) {
        if (pads[i].joystick != nullptr && strcmp(pads[i].name, name) == 0) {
            return &pads[i];
        }
    }
    return nullptr;
}

/* The game starts the subsystem itself; commands wait for it a while. */
int subsystem_up() {
    for (int i = 0; i < 500 && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0; ++i) {
        SDL_Delay(10);
    }
    return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
}

const char* attach(const char* name, int mapped) {
    if (find_pad(name) != nullptr) {
        return "error: a pad of that name is attached";
    }
    Pad* slot = nullptr;
    for (int i = 0; i < kMaxPads && slot == nullptr; ++i) {
        if (pads[i].joystick == nullptr) {
            slot = &pads[i];
        }
    }
    if (slot == nullptr) {
        return "error: too many pads";
    }
    if (!subsystem_up()) {
        return "error: the game has not started SDL's game controllers";
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (mapped) {
        /* SDL gives a virtual game controller that names its buttons and
         * axes a mapping of its own, as it does a pad its database knows. */
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.button_mask = (1U << desc.nbuttons) - 1;
        desc.axis_mask = (1U << desc.naxes) - 1;
    } else {
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 2;
        desc.nbuttons = 3;
        /* Made-up ids that no mapping names. */
        desc.vendor_id = 0x1209;
        desc.product_id = 0x0001;
    }
    snprintf(slot->name, sizeof slot->name, "%s", name);
    desc.name = slot->name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        return "error: SDL_JoystickAttachVirtualEx failed";
    }
    slot->joystick = SDL_JoystickOpen(index);
    if (slot->joystick == nullptr) {
        return "error: SDL_JoystickOpen failed";
    }
    return "ok";
}

const char* detach(const char* name) {
    Pad* pad = find_pad(name);
    if (pad == nullptr) {
        return "error: no such pad";
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad->joystick);
    SDL_JoystickClose(pad->joystick);
    pad->joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            return SDL_JoystickDetachVirtual(i) == 0 ? "ok" : "error: SDL_JoystickDetachVirtual failed";
        }
    }
    return "error: the pad was gone already";
}

const char* finger(const char* what, long long touch, long long id, float x, float y) {
    SDL_Event event{};
    if (strcmp(what, "down") == 0) {
        event.type = SDL_FINGERDOWN;
    } else if (strcmp(what, "motion") == 0) {
        event.type = SDL_FINGERMOTION;
    } else if (strcmp(what, "up") == 0) {
        event.type = SDL_FINGERUP;
    } else {
        return "error: finger down, motion or up";
    }
    event.tfinger.timestamp = SDL_GetTicks();
    event.tfinger.touchId = static_cast<SDL_TouchID>(touch);
    event.tfinger.fingerId = static_cast<SDL_FingerID>(id);
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = event.type == SDL_FINGERUP ? 0.0f : 1.0f;
    SDL_Window* window = SDL_GetKeyboardFocus();
    event.tfinger.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
    return SDL_PushEvent(&event) == 1 ? "ok" : "error: SDL_PushEvent failed";
}

const char* run(char* line) {
    char verb[32], name[32], what[16];
    int number, value;
    long long touch, id;
    float x, y;
    // The longer verb first: "attach %s" would take "-unmapped" for a name.
    if (sscanf(line, "attach-unmapped %31s", name) == 1) {
        return attach(name, 0);
    }
    if (sscanf(line, "attach %31s", name) == 1) {
        return attach(name, 1);
    }
    if (sscanf(line, "detach %31s", name) == 1) {
        return detach(name);
    }
    if (sscanf(line, "finger %15s %lld %lld %f %f", what, &touch, &id, &x, &y) == 5) {
        return finger(what, touch, id, x, y);
    }
    if (sscanf(line, "%31s %31s %d %d", verb, name, &number, &value) == 4) {
        Pad* pad = find_pad(name);
        if (pad == nullptr) {
            return "error: no such pad";
        }
        if (strcmp(verb, "axis") == 0) {
            return SDL_JoystickSetVirtualAxis(pad->joystick, number, static_cast<Sint16>(value)) == 0 ? "ok"
                                                                                                      : "error: axis";
        }
        if (strcmp(verb, "button") == 0) {
            return SDL_JoystickSetVirtualButton(pad->joystick, number, static_cast<Uint8>(value)) == 0
                       ? "ok"
                       : "error: button";
        }
    }
    return "error: unknown command";
}

void* serve(void* path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", static_cast<const char*>(path));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fprintf(stderr, "stand-in: cannot connect to %s\n", static_cast<const char*>(path));
        return nullptr;
    }
    // Plain reads: a stdio stream's lock, held while this waits for a
    // line, would hold up the game's exit, which flushes every stream.
    char line[256];
    std::size_t used = 0;
    for (;;) {
        const ssize_t got = read(fd, line + used, sizeof line - 1 - used);
        if (got <= 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
        line[used] = '\0';
        char* end = nullptr;
        while ((end = std::strchr(line, '\n')) != nullptr) {
            *end = '\0';
            char answer[300];
            std::snprintf(answer, sizeof answer, "%s\n", run(line));
            if (write(fd, answer, std::strlen(answer)) < 0) {
                return nullptr;
            }
            used -= static_cast<std::size_t>(end + 1 - line);
            std::memmove(line, end + 1, used + 1);
        }
        if (used == sizeof line - 1) {
            break;
        }
    }
    return nullptr;
}

}  // namespace

__attribute__((constructor)) static void start() {
    const char* path = getenv("KVELT_STAND_IN_SOCKET");
    if (path == nullptr) {
        return;
    }
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&thread, &attributes, serve, strdup(path)) != 0) {
        fprintf(stderr, "stand-in: no thread\n");
    }
    pthread_attr_destroy(&attributes);
}
