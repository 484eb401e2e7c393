// SPDX-License-Identifier: MIT
#include "platform/shared/common_services.h"

#include "platform/shared/local_clock.h"

namespace kvelt {

// Passes the game's calls for time, random numbers and the program folder to the shared clock, the
// object's own generator and the stored path.
float CommonServices::SecondsSinceMidnight() { return LocalSecondsSinceMidnight(); }

void CommonServices::Randomize(float seed) { random_.Seed(seed); }

float CommonServices::Rnd() { return random_.Next(); }

const std::string& CommonServices::ProgramFolder() { return programFolder_; }

}  // namespace kvelt
