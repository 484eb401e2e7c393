// SPDX-License-Identifier: MIT
// Module1: the key query.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace kvelt {

// True while the key is held at the moment of the call. Called by the bat
// tick, once per key per tick.
bool IsKeyDown(Services& services, std::int32_t keyCode);

}  // namespace kvelt
