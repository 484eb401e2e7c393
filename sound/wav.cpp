// SPDX-License-Identifier: MIT
// Wav: the two sound effects, each a file beside the program.
#include "sound/wav.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kvelt {

namespace {

// The name is appended as it stands: the folder has no trailing separator
// except at the root, where the path then holds two in a row, which every
// file system takes as one. The runtime maps the backslash to its own.
//
// The path is joined on the stack, since the effects are called from inside
// ticks, which allocate nothing; only a folder longer than any the system
// could name falls back to a string.
void PlayFromProgramFolder(Services& services, std::string_view name) {
    const std::string& folder = services.ProgramFolder();
    std::array<char, 4096> path;
    if (folder.size() + name.size() > path.size()) {
        services.PlaySound(folder + std::string(name));
        return;
    }
    const auto end = std::copy(name.begin(), name.end(), std::copy(folder.begin(), folder.end(), path.begin()));
    services.PlaySound(std::string_view(path.data(), static_cast<std::size_t>(end - path.begin())));
}

}  // namespace

void PlayPop(Services& services) { PlayFromProgramFolder(services, "\\pop.wav"); }

void PlayBounce(Services& services) { PlayFromProgramFolder(services, "\\bounce.wav"); }

}  // namespace kvelt
