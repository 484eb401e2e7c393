// SPDX-License-Identifier: MIT
// Where a sound server or a sound card shows itself on Linux: read by the
// start-up policy, to choose SDL's audio driver, and by the sound thread's
// device watch, to notice one that comes later. One place, so that both
// look for the same socket.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace kvelt::sdl {

// The PipeWire server's socket: PIPEWIRE_REMOTE where it is a path, else
// that name (or pipewire-0) in the runtime folder; empty where neither
// names one.
inline std::string PipeWireSocket() {
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    if (remote != nullptr && remote[0] == '/') {
        return remote;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
        return {};
    }
    return std::string(runtime) + "/" + (remote != nullptr && remote[0] != '\0' ? remote : "pipewire-0");
}

// Whether an entry of /dev/snd is a playback device node, as the kernel
// makes one for every card.
constexpr bool IsAlsaPlaybackNode(std::string_view name) {
    return name.starts_with("pcmC") && name.ends_with('p');
}

}  // namespace kvelt::sdl
