// SPDX-License-Identifier: MIT
// The desktop runtime: start-up, the event loop, and the services the game
// calls, over the window, the keyboard and the sound device.
#include "platform/sdl/runtime.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/sdl/display.h"
#include "platform/sdl/display_wait.h"
#include "platform/sdl/end_guard.h"
#include "platform/sdl/input.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/sound_output.h"
#include "platform/sdl/start_up_policy.h"
#include "platform/sdl/wayland/wayland_seat.h"
#include "platform/sdl/x11/x11_session.h"

namespace kvelt::sdl {

namespace {

// SDL is asked for events at least this often even when the display has
// sent nothing: a signal caught on another thread reaches its queue only
// when it pumps.
constexpr Nanos kPumpAtLeastEvery = std::chrono::milliseconds(100);
// Within this much of that, a pump goes with a wake that comes anyway (the
// bats' 20 ms ticks at least, while the game plays) rather than having one
// of its own.
constexpr Nanos kPumpWithAnotherWake = std::chrono::milliseconds(25);

Nanos CounterToNanos(Uint64 count) {
    static const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 seconds = count / frequency;
    const Uint64 rest = count % frequency;
    return Nanos(static_cast<std::int64_t>(seconds * 1'000'000'000ULL + rest * 1'000'000'000ULL / frequency));
}


// Nothing when SDL cannot name the folder (no /proc, a path longer than the
// kernel reports): the effects are then silent rather than taken from
// whatever folder the game was started in.
std::optional<std::string> FolderOfExecutable() {
    // SDL reads /proc/self/exe, so a symlinked launcher finds the real folder;
    // on Windows it asks for the module's file name, drive and backslashes.
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        return std::nullopt;
    }
    std::string folder(base);
    SDL_free(base);
#ifdef _WIN32
    constexpr char kSeparator = '\\';
    constexpr std::size_t kRootLength = 3;  // "C:\"
#else
    constexpr char kSeparator = '/';
    constexpr std::size_t kRootLength = 1;
#endif
    if (folder.size() > kRootLength && folder.back() == kSeparator) {
        folder.pop_back();
    }
    return folder;
}

// The folder the effects are read from. The installed game keeps them apart
// from its executable, in the data folder its build names (Debian's
// /usr/share/games/kvelt for /usr/games/kvelt); any other copy of the
// executable (a build tree, a copy unpacked elsewhere, the Windows zip)
// reads them beside itself, even where an installed copy's folder exists.
std::optional<std::string> SoundFolder() {
    std::optional<std::string> folder = FolderOfExecutable();
#if defined(KVELT_DATA_FOLDER) && defined(KVELT_INSTALLED_FOLDER)
    std::error_code unknown;
    if (folder && std::filesystem::equivalent(*folder, KVELT_INSTALLED_FOLDER, unknown)) {
        return std::string(KVELT_DATA_FOLDER);
    }
#endif
    return folder;
}

// "the display", with the ones the environment names, for a message that
// says which one could not be opened: "the display 'garbage' (DISPLAY)".
std::string NamedDisplays() {
    std::string names = "the display";
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        if (const char* value = SDL_getenv(variable); value != nullptr) {
            names += (names.ends_with("display") ? " '" : " or '") + std::string(value) + "' (" + variable + ")";
        }
    }
    return names;
}

}  // namespace

std::unique_ptr<Runtime> Runtime::Create(std::string& error) {
    // The X11 framebuffer rather than SDL's emulation of one through an
    // OpenGL texture, which uploads the whole frame every time: only small
    // dirty rectangles are shown each frame. Where there is no framebuffer
    // (Wayland) the display makes its own (frame_target.h).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A borderless full-screen window needs no decorations, so not the
    // library that draws them on compositors that do not, nor its complaint
    // on stderr where it finds no plug-in.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // A click that brings the window back to the front also moves the
    // slider under it, as it would on any other control.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The name the desktop shows for the game's screen-saver inhibit (and
    // its sound stream) instead of "My SDL application".
    SDL_SetHint(SDL_HINT_APP_NAME, "Kvelt");
    NameTheWindowAfterTheDesktopEntry();
    const bool sessionNamed = PreferVisibleVideoDrivers();
    KeepDBusFromLaunchingABus();
    // Before SDL: a stopped display server holds up SDL_Init itself.
    StartGuard(NamedDisplays() + " did not answer within " +
               std::to_string(kStartUpLimit.count()) + " s");
    error = LeaveSeatlessWaylandAlone();
    if (!error.empty()) {
        return nullptr;
    }
    // Video only here: audio comes up separately so that a missing sound
    // device does not stop the game, and the pads with the input (pads.cpp
    // says how they keep SDL's wait from polling).
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = sessionNamed ? "cannot open " + NamedDisplays() + ": " + SDL_GetError()
                             : std::string("no display to open the window on: DISPLAY is not set");
        return nullptr;
    }
    EndWhenDisplayGoesAway();
    std::unique_ptr<Display> display = Display::Open(error);
    if (!display) {
        SDL_Quit();
        return nullptr;
    }
    std::optional<std::string> folder = SoundFolder();
    auto runtime = std::unique_ptr<Runtime>(new Runtime(std::move(display), folder.value_or("")));
    // The sound thread brings up SDL's audio itself, so that a sound server
    // that does not answer cannot hold up the start.
    PreferAudioDrivers();
    RefuseTruncatedWaves();
    runtime->voice_ = std::make_unique<AudioVoice>(std::move(folder), &PreferAudioDrivers);
    return runtime;
}

Runtime::Runtime(std::unique_ptr<Display> display, std::string programFolder)
    : CommonServices(std::move(programFolder)),
      display_(std::move(display)),
      input_(std::make_unique<Input>(*display_)),
      wait_(std::make_unique<DisplayWait>(display_->Window())),
      frames_{Nanos{}, Nanos(1'000'000'000LL / display_->RefreshRate())} {}

Runtime::~Runtime() {
    // A sound thread still inside SDL would make its last calls into an SDL
    // that has quit: SDL is then left up, to go with the process.
    const bool sdlFree = !voice_ || voice_->Stop();
    voice_.reset();
    input_.reset();
    display_.reset();
    if (sdlFree) {
        SDL_Quit();
    }
}

int Runtime::Run(Form& form) {
    form.Load();
    observer_->OnLoaded({display_->RefreshRate(), voice_->BufferFrames(), voice_->DeviceRate()});
    display_->SetCaption(form.Caption);
    ShowFirstFrame(form);
    StartedUp();
    // The refresh grid runs from start-up's last frame.
    frames_.origin = lastPresent_;

    while (!ended_) {
        std::optional<Nanos> wake = timers_.NextDue();
        if (display_->Changed(form)) {
            const Nanos frameDue = frames_.NextFrameAt(lastPresent_, Now());
            wake = wake ? std::min(*wake, frameDue) : frameDue;
        }
        HandleEvents(form, WaitUntil(wake));
        if (ended_) {
            break;
        }
        display_->KeepFullScreen(Now());
        input_->BeforeTicks(form);
        // RunDue first picks up intervals that a slider set just now.
        timers_.RunDue(Now(), [this](std::size_t timer, Nanos due) {
            if (ended_) {
                return false;
            }
            observer_->OnTick(timer, due, Now());
            return true;
        });
        if (ended_) {
            break;
        }
        PresentWhenDue(form);
    }
    // The sound ends with the game, not a moment after it; the destructor
    // learns from the voice whether SDL may quit.
    voice_->Stop();
    return 0;
}

void Runtime::ShowFirstFrame(Form& form) {
    display_->Show();
    PresentNow(form);
    // The game starts with its first frame: the timers' first ticks are due
    // one interval after it, however long the full-screen request below
    // takes (where it blocks, the ticks catch up at once).
    timers_.Start(form.Timers(), Now());
    // Full screen brings an exposure and a new window surface, so the whole
    // frame goes up once more, here rather than in the frame of a tick.
    display_->EnterFullScreen(Now());
    HandleEvents(form, true);
    if (!ended_) {
        PresentNow(form);
    }
}

bool Runtime::WaitUntil(std::optional<Nanos> wake) {
    const Nanos pumpDue = lastPump_ + kPumpAtLeastEvery;
    const bool input = wait_->Wait((wake ? std::min(*wake, pumpDue) : pumpDue) - Now());
    return input || Now() >= pumpDue - kPumpWithAnotherWake;
}

void Runtime::HandleEvents(Form& form, bool pump) {
    ended_ = ended_ || EndRequested();
    if (pump) {
        SDL_PumpEvents();
        lastPump_ = Now();
        // After the pump, so that what came while the events were off has
        // gone through SDL, and a later switch comes as an event again.
        if (const std::uint32_t starts = voice_ ? voice_->AudioStarts() : 0; starts != audioStartsSeen_) {
            audioStartsSeen_ = starts;
            input_->CatchUpWithTheLayout();
        }
    }
    // Taking events without pumping: SDL_PollEvent would read the socket
    // again for each one.
    SDL_Event event;
    while (!ended_ && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        switch (event.type) {
            case SDL_QUIT:
                ended_ = true;
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(event.window.event);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                observer_->OnKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0, Now());
                break;
            case SDL_AUDIODEVICEADDED:
            case SDL_AUDIODEVICEREMOVED:
                if (event.adevice.iscapture == 0) {
                    voice_->OnDeviceEvent();
                }
                break;
            default:
                input_->OnEvent(form, event);
                break;
        }
    }
}

void Runtime::HandleWindowEvent(std::uint8_t what) {
    switch (what) {
        case SDL_WINDOWEVENT_EXPOSED:
            display_->Invalidate();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            display_->Resized();
            break;
        // The screen saver is held off only while the game is in front:
        // a player who has switched to another program may well walk away.
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SDL_EnableScreenSaver();
            ResumeScreenSaver(display_->Window());
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SDL_DisableScreenSaver();
            break;
        default:
            break;
    }
}

void Runtime::PresentWhenDue(const Form& form) {
    const Nanos now = Now();
    if (frames_.NextFrameAt(lastPresent_, now) <= now) {
        PresentNow(form);
    }
}

void Runtime::PresentNow(const Form& form) {
    // A frame belongs to the refresh in which painting began.
    const Nanos began = Now();
    if (display_->Present(form)) {
        lastPresent_ = began;
        observer_->OnPresent(began, Now());
    }
}

float Runtime::ScreenWidth() { return display_->ScreenWidthTwips(); }

float Runtime::ScreenHeight() { return display_->ScreenHeightTwips(); }

std::int16_t Runtime::GetAsyncKeyState(std::int32_t virtualKey) { return input_->KeyState(virtualKey); }

void Runtime::PlaySound(std::string_view path) { voice_->Play(path); }

// The performance counter: SDL_GetTicks counts whole milliseconds, too
// coarse for a 1 ms timer.
Nanos Runtime::Now() { return CounterToNanos(SDL_GetPerformanceCounter()); }

std::optional<Nanos> Runtime::FirstSampleHeard() {
    const std::uint64_t ticks = voice_ ? voice_->FirstSampleTicks() : 0;
    return ticks != 0 ? std::optional<Nanos>(CounterToNanos(ticks)) : std::nullopt;
}

}  // namespace kvelt::sdl
