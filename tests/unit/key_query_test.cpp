// SPDX-License-Identifier: MIT
// The key query: held means bit 15 set and bits 7 to 14 clear, whatever the
// low seven bits say.
#include <gtest/gtest.h>

#include "game/module1.h"
#include "platform/headless/headless_services.h"

namespace kvelt {
namespace {

struct KeyStateCase {
    std::uint16_t state;
    bool held;
};

void PrintTo(const KeyStateCase& c, std::ostream* os) { *os << "0x" << std::hex << std::uppercase << c.state; }

class KeyQuery : public testing::TestWithParam<KeyStateCase> {};

// The last four set bit 15 too, so a plain "bit 15 set" test fails on them.
INSTANTIATE_TEST_SUITE_P(KeyStates, KeyQuery,
                         testing::Values(KeyStateCase{0x0000, false}, KeyStateCase{0x0001, false},
                                         KeyStateCase{0x7FFF, false}, KeyStateCase{0x8000, true},
                                         KeyStateCase{0x8001, true}, KeyStateCase{0x807F, true},
                                         KeyStateCase{0x8080, false}, KeyStateCase{0xC000, false},
                                         KeyStateCase{0xFF80, false}, KeyStateCase{0xFFFF, false}));

TEST_P(KeyQuery, MaskedStateDecides) {
    HeadlessServices services(28800, 16200);
    services.SetKeyState(vk::Up, static_cast<std::int16_t>(GetParam().state));
    EXPECT_EQ(IsKeyDown(services, vk::Up), GetParam().held) << std::hex << "state 0x" << GetParam().state;
    // Another key's state does not leak into this one.
    EXPECT_FALSE(IsKeyDown(services, vk::Down));
}

}  // namespace
}  // namespace kvelt
