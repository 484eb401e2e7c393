// SPDX-License-Identifier: MIT
// The serve: the drawn number's entry in the serve list, the re-serve point,
// the pop effects, and a generator reseeded from the clock before each draw.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>

#include "fixture.h"
#include "platform/shared/random.h"

namespace kvelt {
namespace {

constexpr std::int16_t kServeList[14] = {0, 23, 45, 68, 113, 135, 158, 180, 203, 225, 248, 293, 315, 338};

struct DrawCase {
    float rnd;
    int entry;  // 1 to 14
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << std::setprecision(9) << "rnd " << c.rnd << " entry " << c.entry; }

class ServeDraw : public testing::TestWithParam<DrawCase> {};

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ServeDraw,
    testing::Values(DrawCase{0.0F, 1}, DrawCase{std::nextafter(1.0F / 14, 0.0F), 1}, DrawCase{1.0F / 14, 2},
                    DrawCase{std::nextafter(2.0F / 14, 0.0F), 2}, DrawCase{std::nextafter(1.0F, 0.0F), 14}));

// One draw in the middle of each fourteenth, walking the list in order.
INSTANTIATE_TEST_SUITE_P(EveryEntry, ServeDraw, testing::ValuesIn([] {
                             std::vector<DrawCase> cases;
                             for (int entry = 1; entry <= 14; ++entry) {
                                 cases.push_back({static_cast<float>((entry - 0.5) / 14), entry});
                             }
                             return cases;
                         }()));

TEST_P(ServeDraw, PicksTheDrawnEntry) {
    test::LoadedForm loaded;
    loaded.services.scriptedRnd = {GetParam().rnd};
    loaded.form.NewDirection();
    EXPECT_EQ(loaded.form.state.ballAngle, kServeList[GetParam().entry - 1]) << "rnd " << GetParam().rnd;
}

TEST(Serve, EveryEntryIsEquallyLikelyAndNeverVertical) {
    test::LoadedForm loaded;
    loaded.services.clockStep = 1.0F / 64;
    constexpr int kDraws = 14000;
    std::map<int, int> counts;
    for (int i = 0; i < kDraws; ++i) {
        loaded.form.NewDirection();
        ++counts[loaded.form.state.ballAngle];
    }
    EXPECT_EQ(counts.count(90), 0U);
    EXPECT_EQ(counts.count(270), 0U);
    EXPECT_EQ(counts.size(), 14U);
    for (const std::int16_t angle : kServeList) {
        EXPECT_NEAR(counts[angle], kDraws / 14, kDraws / 14 * 0.15) << "angle " << angle;
    }
}

TEST(Serve, ReseedsFromTheClockBeforeEveryDraw) {
    test::LoadedForm loaded;
    HeadlessServices& services = loaded.services;
    services.secondsSinceMidnight = 86000;
    services.clockStep = 1.0F / 64;
    services.seeds.clear();
    for (int i = 0; i < 50; ++i) {
        const float now = services.secondsSinceMidnight;
        loaded.form.NewDirection();
        ASSERT_EQ(services.seeds.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(services.seeds.back(), now);
        // The draw is the first number of a generator seeded with that time.
        SeededRandom fresh;
        fresh.Seed(now);
        const auto entry = static_cast<int>(std::floor(double{fresh.Next()} * 14));
        EXPECT_EQ(loaded.form.state.ballAngle, kServeList[entry]);
    }
}

TEST(Serve, ServesOneClockStepApartAreIndependent) {
    // Near the end of the day a 1/64 s step is two ulps of the clock: a
    // generator that took in only part of the seed would repeat its draw.
    test::LoadedForm loaded;
    loaded.services.secondsSinceMidnight = 86000;
    loaded.services.clockStep = 1.0F / 64;
    constexpr int kDraws = 14000;
    int repeats = 0;
    std::int16_t previous = -1;
    for (int i = 0; i < kDraws; ++i) {
        loaded.form.NewDirection();
        repeats += loaded.form.state.ballAngle == previous ? 1 : 0;
        previous = loaded.form.state.ballAngle;
    }
    EXPECT_NEAR(repeats, kDraws / 14, kDraws / 14 * 0.15);
}

struct ReServeCase {
    float width;
    float height;
    float left;
    float top;
};

void PrintTo(const ReServeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class ReServe : public testing::TestWithParam<ReServeCase> {};

// The top is half the field's height from the top of the screen, not the
// field's middle; an odd field height leaves half a twip.
INSTANTIATE_TEST_SUITE_P(Screens, ReServe,
                         testing::Values(ReServeCase{28800, 16200, 14400, 6850},
                                         ReServeCase{19205, 12345, 9602.5F, 4922.5F},
                                         ReServeCase{19205, 12345.5F, 9602.5F, 4923}));

TEST_P(ReServe, NewGamePutsTheBallAtTheReServePoint) {
    const ReServeCase c = GetParam();
    test::LoadedForm loaded(c.width, c.height);
    Form1& form = loaded.form;
    loaded.PlaceBall(c.width - 100, 700);
    form.Shape3.Top = 1234;
    const Shape rightBat = form.Shape3;
    const Shape leftBat = form.Shape4;
    loaded.services.sounds.clear();
    loaded.services.scriptedRnd = {0.99F};

    form.NewGame();

    EXPECT_EQ(form.Shape1.Left, c.left);
    EXPECT_EQ(form.Shape1.Top, c.top);
    EXPECT_EQ(form.state.ballX, c.left);
    EXPECT_EQ(form.state.ballY, c.top);
    EXPECT_EQ(form.state.ballAngle, 338);
    EXPECT_EQ(loaded.services.sounds, (std::vector<std::string>{"/opt/kvelt\\pop.wav", "/opt/kvelt\\pop.wav"}));
    EXPECT_EQ(form.Shape3, rightBat);
    EXPECT_EQ(form.Shape4, leftBat);
    EXPECT_EQ(form.state.speedFactor, 1);
    EXPECT_EQ(form.Timer1.Interval(), 20);
    EXPECT_EQ(form.Timer2.Interval(), 40);
}

TEST(Serve, NewDirectionRecordsTheBallWhereItStands) {
    test::LoadedForm loaded;
    Form1& form = loaded.form;
    form.Shape1.Left = 1234.5F;
    form.Shape1.Top = 678.25F;
    loaded.services.sounds.clear();
    loaded.services.scriptedRnd = {0.3F};  // entry 5

    form.NewDirection();

    EXPECT_EQ(form.Shape1.Left, 1234.5F);
    EXPECT_EQ(form.Shape1.Top, 678.25F);
    EXPECT_EQ(form.state.ballX, 1234.5F);
    EXPECT_EQ(form.state.ballY, 678.25F);
    EXPECT_EQ(form.state.ballAngle, 113);
    EXPECT_EQ(loaded.Pops(), 1);
    EXPECT_EQ(loaded.services.sounds.size(), 1U);
}

}  // namespace
}  // namespace kvelt
