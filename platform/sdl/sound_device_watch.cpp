// SPDX-License-Identifier: MIT
#include "platform/sdl/sound_device_watch.h"

#include "platform/sdl/sound_places.h"

#ifdef __linux__
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#endif

namespace kvelt::sdl {

#ifndef __linux__

DeviceWatch::DeviceWatch() = default;
DeviceWatch::~DeviceWatch() = default;
bool DeviceWatch::Appeared() { return false; }
bool DeviceWatch::Watch(const std::string&, Folder) { return false; }
void DeviceWatch::WatchAbove(std::string) {}
bool DeviceWatch::Interesting(Folder, const std::string&) const { return false; }

#else

namespace {

constexpr std::uint32_t kMade = IN_CREATE | IN_MOVED_TO;

}  // namespace

DeviceWatch::DeviceWatch() {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        runtime_ = runtime;
        Watch(runtime_, Folder::Runtime);
        Watch(runtime_ + "/pulse", Folder::Pulse);
    }
    // PIPEWIRE_REMOTE may put the socket outside the runtime folder; a
    // second watch on the runtime folder would replace the first.
    const std::string socket = PipeWireSocket();
    const std::size_t slash = socket.rfind('/');
    if (slash != std::string::npos) {
        pipewireFolder_ = socket.substr(0, std::max<std::size_t>(slash, 1));
        pipewireName_ = socket.substr(slash + 1);
        if (pipewireFolder_ != runtime_) {
            Watch(pipewireFolder_, Folder::PipeWire);
        }
    }
    Watch("/dev/snd", Folder::Snd);
}

DeviceWatch::~DeviceWatch() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DeviceWatch::Interesting(Folder folder, const std::string& name) const {
    switch (folder) {
        case Folder::Runtime:
            return pipewireFolder_ == runtime_ && name == pipewireName_;
        case Folder::PipeWire:
            return name == pipewireName_;
        case Folder::Pulse:
            return name == "native";
        case Folder::Snd:
            return IsAlsaPlaybackNode(name);
    }
    return false;
}

bool DeviceWatch::Watch(const std::string& path, Folder folder) {
    const int watch = inotify_add_watch(fd_, path.c_str(), kMade | IN_ONLYDIR);
    if (watch < 0) {
        // Not there yet: a runtime folder that login makes after the game
        // started, /dev/snd before a card's first node. The nearest folder
        // above it that is there tells when it comes.
        if (errno == ENOENT) {
            missing_.emplace_back(path, folder);
            WatchAbove(path);
        }
        return false;
    }
    folders_[watch] = folder;
    bool there = false;
    if (DIR* listing = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            there = there || Interesting(folder, entry->d_name);
        }
        ::closedir(listing);
    }
    return there;
}

void DeviceWatch::WatchAbove(std::string path) {
    while (path.size() > 1) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            return;
        }
        path.resize(std::max<std::size_t>(slash, 1));
        // A folder also watched for its own sake keeps its wd and its role.
        const int watch = inotify_add_watch(fd_, path.c_str(), kMade | IN_ONLYDIR);
        if (watch >= 0) {
            above_.insert(watch);
            return;
        }
    }
}

bool DeviceWatch::Appeared() {
    if (fd_ < 0) {
        return false;
    }
    bool appeared = false;
    bool lookAgain = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                appeared = true;
                lookAgain = true;
                continue;
            }
            lookAgain = lookAgain || above_.contains(event->wd);
            const auto folder = folders_.find(event->wd);
            if (folder != folders_.end() && event->len != 0) {
                appeared = appeared || Interesting(folder->second, event->name);
            }
        }
    }
    // Something came on the way to a folder that was missing: it is
    // watched now if it is there, and what it holds already counts as come.
    if (lookAgain && !missing_.empty()) {
        const auto missing = std::exchange(missing_, {});
        for (const auto& [path, folder] : missing) {
            appeared = Watch(path, folder) || appeared;
        }
    }
    return appeared;
}

#endif

}  // namespace kvelt::sdl
