// SPDX-License-Identifier: MIT
// The audio voice on an SDL playback device, driven by a sound thread.
//
// The game thread posts the latest call's path to a one-slot mailbox and
// returns. The sound thread reads and decodes the file (once per path, or
// again once a failed file has changed), may block on a hung mount without
// the game noticing, and starts the voice under the device lock.
//
// The device pulls samples through a callback rather than being fed a
// queue: a restart then only resets the voice's position under the device
// lock, and is heard from the next buffer, whereas a queue cannot take back
// what it has already handed over.
//
// Every SDL call of the sound thread happens under one gate, which the
// destructor takes to close the device and let go of SDL's audio; file
// reads happen outside it, so a thread stuck on a read never keeps the game
// from closing its device, and is left behind to end with the process. A
// thread stuck inside SDL (a sound server that does not answer) keeps the
// gate, and the runtime then leaves SDL up rather than quit it under that
// thread's feet.
#include "platform/sdl/sound_output.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/shared/sound_voice.h"
#include "platform/shared/sound_wave.h"
#include "platform/sdl/sound_decoder.h"
#include "platform/sdl/sound_device_watch.h"
#include "platform/sdl/sdl_version.h"

namespace kvelt::sdl {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// 256 frames at 48 kHz is about 5 ms: a rebound is heard with the frame
// that shows it. The device may pick its own buffer; format, rate and
// channels stay fixed so the callback only copies, and SDL converts if the
// hardware differs.
constexpr int kWantedFrames = 256;
// The longest path the host opens, the effect's name included.
constexpr std::size_t kMaxPathBytes = 4096;
// A device that failed to open, or was lost, is tried again at most this
// often: opening one can take a sound server's round trips, and threads.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);
// A device whose callback has not run for this long is gone even if SDL
// has not noticed (a PipeWire server that died leaves SDL's status at
// playing).
constexpr auto kStallLimit = milliseconds(250);
// How long the destructor waits for the gate and for the thread to end.
constexpr auto kStopWait = milliseconds(50);

// A mutex whose lock can be given up after a while. Not std::timed_mutex:
// its try_lock_for waits in pthread_mutex_clocklock, which ThreadSanitizer's
// runtimes (gcc 12's, clang 14's) do not know, so every lock taken that way
// looks to them like none, and each unlock like a fault. A condition
// variable's timed wait they do know.
class Gate {
public:
    void lock() {
        std::unique_lock guard(m_);
        free_.wait(guard, [this] { return !held_; });
        held_ = true;
    }
    template <class Duration>
    bool try_lock_for(Duration wait) {
        std::unique_lock guard(m_);
        if (!free_.wait_for(guard, wait, [this] { return !held_; })) {
            return false;
        }
        held_ = true;
        return true;
    }
    void unlock() {
        {
            const std::lock_guard guard(m_);
            held_ = false;
        }
        free_.notify_one();
    }

private:
    std::mutex m_;
    std::condition_variable free_;
    bool held_ = false;
};

}  // namespace

struct AudioVoice::Shared {
    Shared(std::optional<std::string> programFolder, std::function<void()> drivers)
        : folder(std::move(programFolder)), chooseDrivers(drivers ? std::move(drivers) : [] {}) {}

    // Nothing where SDL could not name it: every effect is then silent.
    const std::optional<std::string> folder;
    const std::function<void()> chooseDrivers;

    // The mailbox: written by the game thread, emptied by the sound thread.
    std::mutex mailbox;
    std::condition_variable wake;
    std::array<char, kMaxPathBytes> path{};
    std::size_t pathLength = 0;
    std::uint64_t latestCall = 0;
    bool callPending = false;
    bool deviceEvent = false;
    bool stopping = false;

    // Held around every SDL call of the sound thread.
    Gate gate;
    // Under the gate: no SDL call any more; SDL's audio is up (one
    // reference of the subsystem, the thread's own); the device.
    bool sdlDone = false;
    bool audioUp = false;
    SDL_AudioDeviceID device = 0;

    // Under the device lock: the voice and the call whose clip it plays.
    Voice voice;
    std::uint64_t startedCall = 0;

    // Written by the callback, read anywhere.
    std::atomic<std::uint64_t> callsPosted{0};
    std::atomic<std::uint64_t> heardCall{0};
    std::atomic<std::uint64_t> heardTicks{0};
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<int> bufferFrames{0};
    std::atomic<int> rate{0};
    std::atomic<std::uint32_t> audioStarts{0};

    std::mutex doneLock;
    std::condition_variable doneWake;
    bool done = false;
};

namespace {

using Shared = AudioVoice::Shared;

// Runs on SDL's audio thread with the device lock held.
void SDLCALL Fill(void* userdata, Uint8* stream, int len) {
    auto& shared = *static_cast<Shared*>(userdata);
    const std::uint64_t now = SDL_GetPerformanceCounter();
    shared.callbacks.fetch_add(1, std::memory_order_relaxed);
    if (shared.voice.AtStart()) {
        shared.heardTicks.store(now, std::memory_order_relaxed);
        shared.heardCall.store(shared.startedCall, std::memory_order_release);
    }
    // SDL hands a buffer aligned for the format it was opened with.
    shared.voice.Mix(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
}

// Under the gate.
void CloseDeviceOf(Shared& s) {
    if (s.device == 0) {
        return;
    }
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    // The callback no longer runs: no lock needed.
    s.voice.Start(nullptr);
    s.bufferFrames.store(0);
    s.rate.store(0);
}

// Under the gate, once the sound stops: the device closed and the audio
// subsystem's reference given back, after which no SDL call is made.
void LetGoOfSdl(Shared& s) {
    if (s.sdlDone) {
        return;
    }
    CloseDeviceOf(s);
    if (s.audioUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.audioUp = false;
    }
    s.sdlDone = true;
}

class SoundThread {
public:
    explicit SoundThread(Shared& shared) : s_(shared) { joined_.reserve(kMaxPathBytes); }
    void Run();

private:
    struct Request {
        bool call = false;
        bool deviceEvent = false;
        bool stopping = false;
    };
    struct CacheEntry {
        std::unique_ptr<Clip> clip;
        FileStamp failed;
    };

    Request Wait();
    bool NewerCallWaiting();
    void PlayCall();
    const Clip* ClipFor(const std::string& joined);
    void OnDeviceEvent();
    bool EnsureDevice();
    bool OpenDevice();
    void CloseDevice();
    bool DeviceLost();
    bool DevicesChanged() const;
    bool RetryWaiting() const { return lastFailure_ && Clock::now() - *lastFailure_ < kRetryAfterFailure; }
    bool MayTry();

    Shared& s_;
    std::string joined_;  // the latest call's path as the game joined it
    std::uint64_t call_ = 0;
    std::unordered_map<std::string, CacheEntry> cache_;
    std::optional<Clock::time_point> lastFailure_;
    DeviceWatch watch_;
    std::uint64_t callbacksSeen_ = 0;
    Clock::time_point callbacksChangedAt_{};
    // The playback devices SDL listed when the device was opened, and
    // until when, after SDL's news of a device, a change of them has the
    // device opened again.
    std::vector<std::string> openedAmong_;
    Clock::time_point followDevicesUntil_{};
};

// The playback devices SDL lists, by name, sorted.
std::vector<std::string> PlaybackDevices() {
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.emplace_back(name != nullptr ? name : "");
    }
    std::sort(names.begin(), names.end());
    return names;
}

void SoundThread::Run() {
    {
        // Opened at once, so the start-up serve is heard with its first
        // frame.
        const std::lock_guard gate(s_.gate);
        if (!s_.sdlDone) {
            EnsureDevice();
        }
    }
    for (;;) {
        try {
            const Request request = Wait();
            if (request.stopping) {
                break;
            }
            if (request.deviceEvent) {
                OnDeviceEvent();
            }
            if (request.call) {
                PlayCall();
            }
        } catch (const std::exception&) {
            // Out of memory, most likely: that call stays silent, the next
            // tries again.
        }
    }
    // The callback plays from this thread's cache: the device goes first.
    const std::lock_guard gate(s_.gate);
    LetGoOfSdl(s_);
}

SoundThread::Request SoundThread::Wait() {
    std::unique_lock lock(s_.mailbox);
    const auto ready = [this] { return s_.callPending || s_.deviceEvent || s_.stopping; };
    s_.wake.wait(lock, ready);
    Request request;
    request.call = s_.callPending;
    request.deviceEvent = s_.deviceEvent;
    request.stopping = s_.stopping;
    if (request.call) {
        joined_.assign(s_.path.data(), s_.pathLength);
        call_ = s_.latestCall;
    }
    s_.callPending = false;
    s_.deviceEvent = false;
    return request;
}

bool SoundThread::NewerCallWaiting() {
    const std::lock_guard lock(s_.mailbox);
    return s_.callPending;
}

void SoundThread::PlayCall() {
    const Clip* clip = ClipFor(joined_);
    // A call that came in while this file was read replaces it.
    if (NewerCallWaiting()) {
        return;
    }
    const std::lock_guard gate(s_.gate);
    if (s_.sdlDone || (clip == nullptr && s_.device == 0) || !EnsureDevice()) {
        return;
    }
    SDL_LockAudioDevice(s_.device);
    s_.voice.Start(clip);
    s_.startedCall = call_;
    SDL_UnlockAudioDevice(s_.device);
}

const Clip* SoundThread::ClipFor(const std::string& joined) {
    const auto found = cache_.find(joined);
    if (found != cache_.end() && found->second.clip) {
        return found->second.clip.get();
    }
    const bool failedBefore = found != cache_.end();
    CacheEntry& entry = failedBefore ? found->second : cache_[joined];
    FileStamp stamp;
    auto clip = LoadClip(HostPath(*s_.folder, joined), stamp, failedBefore ? &entry.failed : nullptr);
    if (!clip) {
        entry.failed = stamp;
        return nullptr;
    }
    entry.clip = std::make_unique<Clip>(std::move(*clip));
    return entry.clip.get();
}

void SoundThread::OnDeviceEvent() {
    const std::lock_guard gate(s_.gate);
    if (s_.sdlDone) {
        return;
    }
    if (s_.device != 0 && DeviceLost()) {
        CloseDevice();
    }
    // The list may change a moment after the news of it.
    followDevicesUntil_ = Clock::now() + DeviceWatch::kHopeFor;
    // A device came or went: the next call need not sit out the wait after
    // a failed open.
    if (s_.device == 0) {
        lastFailure_.reset();
        watch_.Hope();
    }
}

// Under the gate, with no device open: the first time, then once a second
// while a device may have come (each try starts SDL's driver threads).
bool SoundThread::MayTry() {
    if (!lastFailure_) {
        return true;
    }
    bool appeared = false;
    const bool hoping = watch_.Hoping(appeared);
    // SDL keeps the driver it came up with, which may be the one without a
    // device: it comes up afresh and chooses again.
    if (appeared && s_.audioUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_.audioUp = false;
    }
    return hoping && !RetryWaiting();
}

// Under the gate. A lost device is closed; a missing one is opened, unless
// an open failed less than kRetryAfterFailure ago.
bool SoundThread::EnsureDevice() {
    if (s_.device != 0 && DeviceLost()) {
        CloseDevice();
        lastFailure_ = Clock::now();
        watch_.Hope();
    }
    if (s_.device != 0 && Clock::now() < followDevicesUntil_ && DevicesChanged()) {
        CloseDevice();
    }
    if (s_.device != 0) {
        return true;
    }
    if (!MayTry()) {
        return false;
    }
    if (!s_.audioUp) {
        // Brought up here, not on the game thread: a sound server that does
        // not answer must not hold up the game's start.
        s_.chooseDrivers();
        s_.audioUp = StartSubsystem(SDL_INIT_AUDIO);
        s_.audioStarts.fetch_add(1, std::memory_order_release);
        if (!s_.audioUp) {
            lastFailure_ = Clock::now();
            return false;
        }
    }
    return OpenDevice();
}

bool SoundThread::OpenDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = kClipRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kClipChannels;
    wanted.samples = kWantedFrames;
    wanted.callback = &Fill;
    wanted.userdata = &s_;
    SDL_AudioSpec granted{};
    s_.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (s_.device == 0) {
        lastFailure_ = Clock::now();
        return false;
    }
    lastFailure_.reset();
    openedAmong_ = PlaybackDevices();
    s_.bufferFrames.store(granted.samples);
    s_.rate.store(granted.freq);
    callbacksSeen_ = s_.callbacks.load();
    callbacksChangedAt_ = Clock::now();
    SDL_PauseAudioDevice(s_.device, 0);
    return true;
}

void SoundThread::CloseDevice() { CloseDeviceOf(s_); }

// SDL 3 (under sdl2-compat) binds a device opened as the default to the
// device that was the default then, and names it only "System default".
// Opened on a session manager's stand-in sink while a server was still
// coming up, it could stay there after the real sink came, its callback
// running with no one to hear. After news of a device, a list of devices
// other than the one it was opened among has it opened again, on the
// default of now.
bool SoundThread::DevicesChanged() const { return PlaybackDevices() != openedAmong_; }

bool SoundThread::DeviceLost() {
    if (SDL_GetAudioDeviceStatus(s_.device) == SDL_AUDIO_STOPPED) {
        return true;
    }
    const std::uint64_t callbacks = s_.callbacks.load();
    if (callbacks != callbacksSeen_) {
        callbacksSeen_ = callbacks;
        callbacksChangedAt_ = Clock::now();
        return false;
    }
    return Clock::now() - callbacksChangedAt_ > kStallLimit;
}

}  // namespace

AudioVoice::AudioVoice(std::optional<std::string> programFolder, std::function<void()> chooseDrivers) {
    try {
        shared_ = std::make_shared<Shared>(std::move(programFolder), std::move(chooseDrivers));
        thread_ = std::thread([shared = shared_] {
            try {
                SoundThread(*shared).Run();
            } catch (const std::exception&) {
                // Nothing escapes the thread: the rest of the run is silent.
            }
            const std::lock_guard lock(shared->doneLock);
            shared->done = true;
            shared->doneWake.notify_all();
        });
    } catch (const std::exception&) {
        shared_.reset();
    }
}

bool AudioVoice::Stop() {
    if (!shared_) {
        return true;
    }
    if (stopped_) {
        return sdlFree_;
    }
    stopped_ = true;
    {
        const std::lock_guard lock(shared_->mailbox);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    // The sound ends with the game, not a moment after it. A thread inside
    // SDL (a sound server that does not answer) keeps the gate: its device
    // then goes with the process, and so must SDL.
    if (shared_->gate.try_lock_for(kStopWait)) {
        LetGoOfSdl(*shared_);
        shared_->gate.unlock();
        sdlFree_ = true;
    }
    return sdlFree_;
}

AudioVoice::~AudioVoice() {
    if (!shared_) {
        return;
    }
    Stop();
    std::unique_lock lock(shared_->doneLock);
    if (shared_->doneWake.wait_for(lock, kStopWait, [this] { return shared_->done; })) {
        lock.unlock();
        thread_.join();
    } else {
        // Blocked on a file: it holds its own share of the state, makes no
        // SDL call any more, and ends with the process.
        lock.unlock();
        thread_.detach();
    }
}

void AudioVoice::Play(std::string_view path) {
    if (!shared_ || !shared_->folder || path.size() > kMaxPathBytes) {
        return;
    }
    const std::uint64_t call = shared_->callsPosted.fetch_add(1) + 1;
    {
        const std::lock_guard lock(shared_->mailbox);
        std::copy(path.begin(), path.end(), shared_->path.begin());
        shared_->pathLength = path.size();
        shared_->latestCall = call;
        shared_->callPending = true;
    }
    shared_->wake.notify_one();
}

void AudioVoice::OnDeviceEvent() {
    if (!shared_) {
        return;
    }
    {
        const std::lock_guard lock(shared_->mailbox);
        shared_->deviceEvent = true;
    }
    shared_->wake.notify_one();
}

std::uint32_t AudioVoice::AudioStarts() const {
    return shared_ ? shared_->audioStarts.load(std::memory_order_acquire) : 0;
}

int AudioVoice::BufferFrames() const { return shared_ ? shared_->bufferFrames.load() : 0; }

int AudioVoice::DeviceRate() const { return shared_ ? shared_->rate.load() : 0; }

std::uint64_t AudioVoice::FirstSampleTicks() const {
    if (!shared_ || shared_->heardCall.load(std::memory_order_acquire) != shared_->callsPosted.load()) {
        return 0;
    }
    return shared_->heardTicks.load(std::memory_order_relaxed);
}

}  // namespace kvelt::sdl
