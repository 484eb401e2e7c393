// SPDX-License-Identifier: MIT
// The game's two sound effects. Called from the serve, the wall rebounds and
// the bat rebounds; each returns as soon as the sound is handed over.
#pragma once

#include "platform/services.h"

namespace kvelt {

// pop.wav from the program folder: serves and field-line rebounds.
void PlayPop(Services& services);
// bounce.wav from the program folder: bat rebounds.
void PlayBounce(Services& services);

}  // namespace kvelt
