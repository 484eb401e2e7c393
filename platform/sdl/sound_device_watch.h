// SPDX-License-Identifier: MIT
// Tells the sound thread whether a sound device may have come since it last
// asked: a PipeWire or PulseAudio server's socket appearing in the runtime
// folder, or a sound card's playback node under /dev/snd. The kernel queues
// the news (inotify); asking is one read that never blocks, so the thread
// needs no timer and no thread of its own to wait for a device, and makes
// no attempt to open one while nothing has come. Where the watch cannot be
// set up (no inotify, Windows) Watching() is false and the caller retries
// as it would without it. Used only by the sound thread.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kvelt::sdl {

class DeviceWatch {
public:
    DeviceWatch();
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // Whether anything that may be a device appeared since the last call.
    bool Appeared();

    // For kHopeFor after a device was lost or may have come, a call whose
    // device failed may try again; after that, only news of a device lets
    // it, and where nothing is watched, it always may. A server whose socket
    // has just appeared may not take streams at once. Hope is called on a
    // loss or SDL's news of a device; Hoping asks Appeared, and says so in
    // `appeared`.
    static constexpr std::chrono::seconds kHopeFor{10};
    void Hope() { hopeUntil_ = std::chrono::steady_clock::now() + kHopeFor; }
    bool Hoping(bool& appeared) {
        appeared = Appeared();
        if (appeared) {
            Hope();
        }
        return !Watching() || std::chrono::steady_clock::now() < hopeUntil_;
    }

private:
    enum class Folder { Runtime, Pulse, Snd, PipeWire };
    // Watches `path`; returns whether something it would report is there
    // already (made before the watch was set). A folder not there yet is
    // watched once it comes.
    bool Watch(const std::string& path, Folder folder);
    void WatchAbove(std::string path);
    bool Interesting(Folder folder, const std::string& name) const;

    int fd_ = -1;
    std::string runtime_;
    std::string pipewireFolder_;  // where the PipeWire socket lies, and its name there
    std::string pipewireName_;
    std::map<int, Folder> folders_;
    std::set<int> above_;  // folders on the way to a missing one
    std::vector<std::pair<std::string, Folder>> missing_;
    std::chrono::steady_clock::time_point hopeUntil_{};
};

}  // namespace kvelt::sdl
