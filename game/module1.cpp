// SPDX-License-Identifier: MIT
// Module1: the key query the bat tick asks of every key.
#include "game/module1.h"

namespace kvelt {

bool IsKeyDown(Services& services, std::int32_t keyCode) {
    // Bit 15 (held now) must be set and bits 7 to 14 clear; bits 0 to 6,
    // among them the "pressed since the last query" bit, do not count. The
    // mask is -128 widened with its sign, so the test stays a 16-bit one.
    const std::int32_t state = services.GetAsyncKeyState(keyCode);
    return (state & -128) == -32768;
}

}  // namespace kvelt
