#include "sound/wav.h"

#include <string>

namespace kvelt {

namespace {

// The name is appended as it stands: the folder has no trailing separator
// except at the root, where the path then holds two in a row, which every
// file system takes as one. The backend maps the backslash to its own.
void PlayFromProgramFolder(Services& services, const char* name) {
    services.PlaySound(services.ProgramFolder() + name);
}

}  // namespace

void PlayPop(Services& services) { PlayFromProgramFolder(services, "\\pop.wav"); }

void PlayBounce(Services& services) { PlayFromProgramFolder(services, "\\bounce.wav"); }

}  // namespace kvelt
