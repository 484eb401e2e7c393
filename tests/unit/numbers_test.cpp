// SPDX-License-Identifier: MIT
// The game's number conversions: doubles rounded to single precision, and to
// 16-bit integers with halves going to the even neighbour.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

#include "platform/numbers.h"

namespace kvelt {
namespace {

struct SingleCase {
    double value;
    // Compared exactly, with no tolerance, so each literal must name the very float expected:
    // 71.428574F is the one nearest 500.0 / 7.
    float single;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Seventeen digits tell any two doubles apart; at the stream's default six, 16777217 and
// 16777219 would both print as 1.67772e+07.
void PrintTo(const SingleCase& c, std::ostream* os) { *os << std::setprecision(17) << c.value; }

class ToSingle : public testing::TestWithParam<SingleCase> {};

// Around 2^24 floats lie 2 apart, so odd integers there are halves.
INSTANTIATE_TEST_SUITE_P(Rounding, ToSingle,
                         testing::Values(SingleCase{500.0 / 7, 71.428574F}, SingleCase{1500.0 / 7, 214.28572F},
                                         SingleCase{16777217.0, 16777216.0F}, SingleCase{16777219.0, 16777220.0F},
                                         SingleCase{-16777217.0, -16777216.0F}, SingleCase{6172.75, 6172.75F}));

// The two positive halves go opposite ways, 16777217 down to 16777216 and 16777219 up to 16777220,
// so neither truncating nor always rounding up passes both.
TEST_P(ToSingle, RoundsToNearestHalvesToEven) {
    EXPECT_EQ(toSingle(GetParam().value), GetParam().single) << "value " << GetParam().value;
}

struct Int16Case {
    double value;
    std::int16_t rounded;
};

void PrintTo(const Int16Case& c, std::ostream* os) { *os << std::setprecision(17) << c.value; }

class ToInt16 : public testing::TestWithParam<Int16Case> {};

// A half is exact in binary, so these are true ties: 1.5 and 2.5 both give 2, where rounding away
// from zero would give 3 for the second.
INSTANTIATE_TEST_SUITE_P(HalvesToEven, ToInt16,
                         testing::Values(Int16Case{0.5, 0}, Int16Case{1.5, 2}, Int16Case{2.5, 2}, Int16Case{-0.5, 0},
                                         Int16Case{-1.5, -2}, Int16Case{-2.5, -2}, Int16Case{10345.5, 10346},
                                         Int16Case{10344.5, 10344}));

INSTANTIATE_TEST_SUITE_P(Nearest, ToInt16,
                         testing::Values(Int16Case{1.2, 1}, Int16Case{2.4999, 2}, Int16Case{2.5001, 3},
                                         Int16Case{-2.7, -3}, Int16Case{500.0 / 7, 71}, Int16Case{495.0 / 7, 71},
                                         Int16Case{1500.0 / 7, 214}, Int16Case{32767.4, 32767},
                                         Int16Case{-32768.4, -32768}));

// Beyond the range the result saturates rather than being undefined.
INSTANTIATE_TEST_SUITE_P(OutOfRange, ToInt16,
                         testing::Values(Int16Case{32767.5, 32767}, Int16Case{1e6, 32767}, Int16Case{-32768.6, -32768},
                                         Int16Case{-1e6, -32768},
                                         Int16Case{std::numeric_limits<double>::quiet_NaN(), 0}));

// Runs for all three suites above. 32767.5 is both a tie and out of range: its even neighbour
// 32768 does not fit, so 32767 is expected.
TEST_P(ToInt16, RoundsIntoSixteenBits) {
    EXPECT_EQ(toInt16(GetParam().value), GetParam().rounded) << "value " << GetParam().value;
}

}  // namespace
}  // namespace kvelt
