// SPDX-License-Identifier: MIT
// The bat rebounds: the contact band around each bat's facing edge, the
// seven zones with their angles, the 1-twip overlaps, and the reach of the
// end zones. A 195-twip ball against 500-twip bats.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

#include "fixture.h"

namespace kvelt {
namespace {

constexpr float kBatTop = 5000;
constexpr float kRightZone = 71.428574F;  // 500 / 7
constexpr std::int16_t kLeftZone = 71;
constexpr std::int16_t kUnturned = 90;  // no zone of either bat gives it

enum class Bat { Right, Left };

const char* NameOf(Bat bat) { return bat == Bat::Right ? "right" : "left"; }

class BatReboundTest : public testing::Test {
protected:
    void SetUp() override {
        form.Slider1.SetValue(500);
        form.Slider2.SetValue(500);
        form.Shape3.Top = kBatTop;
        form.Shape4.Top = kBatTop;
        ASSERT_EQ(form.Shape3.Height, 500);
        ASSERT_EQ(form.Shape4.Height, 500);
        loaded.services.sounds.clear();
    }

    // The right bat's facing edge is its left edge, the left bat's its right.
    float RightEdge() const { return form.Shape3.Left; }
    float LeftEdge() const { return form.Shape4.Left + form.Shape4.Width; }

    // Runs one bat's rebound with the ball's facing edge at `edge` and its
    // centre at `c`, as the ball tick leaves them; returns the bounces played.
    int Rebound(Bat bat, float edge, float c) {
        form.state.ballCentreY = c;
        form.state.rightZone = kRightZone;
        form.state.leftZone = kLeftZone;
        form.state.ballAngle = kUnturned;
        const int before = loaded.Bounces();
        if (bat == Bat::Right) {
            form.Shape1.Left = edge - form.Shape1.Width;
            form.RightBatRebound();
        } else {
            form.Shape1.Left = edge;
            form.LeftBatRebound();
        }
        return loaded.Bounces() - before;
    }

    test::LoadedForm loaded;
    Form1& form = loaded.form;
};

struct BandCase {
    Bat bat;
    float offset;  // of the ball's facing edge from the bat's
    bool contact;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << NameOf(c.bat) << " edge " << c.offset; }

class ContactBand : public BatReboundTest, public testing::WithParamInterface<BandCase> {};

// An open band: exactly 50 twips off either way is outside it.
INSTANTIATE_TEST_SUITE_P(Edges, ContactBand,
                         testing::Values(BandCase{Bat::Right, -50, false}, BandCase{Bat::Right, -49, true},
                                         BandCase{Bat::Right, 49, true}, BandCase{Bat::Right, 50, false},
                                         BandCase{Bat::Left, -50, false}, BandCase{Bat::Left, -49, true},
                                         BandCase{Bat::Left, 49, true}, BandCase{Bat::Left, 50, false}));

TEST_P(ContactBand, OnlyABallInsideIsTurned) {
    const BandCase c = GetParam();
    const float edge = (c.bat == Bat::Right ? RightEdge() : LeftEdge()) + c.offset;
    const int bounces = Rebound(c.bat, edge, kBatTop + 250);  // level with the middle zone
    EXPECT_EQ(bounces, c.contact ? 1 : 0) << "offset " << c.offset;
    const std::int16_t straightBack = c.bat == Bat::Right ? 180 : 0;
    EXPECT_EQ(form.state.ballAngle, c.contact ? straightBack : kUnturned) << "offset " << c.offset;
}

struct ZoneCase {
    Bat bat;
    float c;  // the ball's centre
    int bounces;
    std::int16_t angle;
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << NameOf(c.bat) << " c T" << std::showpos << std::setprecision(9) << c.c - kBatTop; }

class Zone : public BatReboundTest, public testing::WithParamInterface<ZoneCase> {};

std::vector<ZoneCase> EveryZoneAtItsMiddle() {
    constexpr std::int16_t right[7] = {113, 135, 158, 180, 203, 225, 248};
    constexpr std::int16_t left[7] = {68, 45, 23, 0, 338, 315, 293};
    std::vector<ZoneCase> cases;
    for (int k = 0; k < 7; ++k) {
        cases.push_back({Bat::Right, static_cast<float>(kBatTop + (k + 0.5) * kRightZone), 1, right[k]});
        cases.push_back({Bat::Left, static_cast<float>(kBatTop + (k + 0.5) * kLeftZone), 1, left[k]});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryZone, Zone, testing::ValuesIn(EveryZoneAtItsMiddle()));

// Neighbouring zones overlap by a twip; in the overlap both play and the
// lower zone's angle stands.
INSTANTIATE_TEST_SUITE_P(LeftOverlap, Zone,
                         testing::Values(ZoneCase{Bat::Left, kBatTop + 71, 1, 68},
                                         ZoneCase{Bat::Left, kBatTop + 71.5F, 2, 45},
                                         ZoneCase{Bat::Left, kBatTop + 72, 1, 45}));

// Zone 0 reaches a third of the ball above the bat, on both bats.
INSTANTIATE_TEST_SUITE_P(TopReach, Zone,
                         testing::Values(ZoneCase{Bat::Right, kBatTop - 65, 0, kUnturned},
                                         ZoneCase{Bat::Right, kBatTop - 64.5F, 1, 113},
                                         ZoneCase{Bat::Left, kBatTop - 65, 0, kUnturned},
                                         ZoneCase{Bat::Left, kBatTop - 64.5F, 1, 68}));

// Zone 6 ends a third of the ball below the zones' span: 7 exact sevenths on
// the right, 7 rounded ones (497 twips) on the left.
INSTANTIATE_TEST_SUITE_P(BottomReach, Zone,
                         testing::Values(ZoneCase{Bat::Right, kBatTop + 566, 0, kUnturned},
                                         ZoneCase{Bat::Right, std::nextafter(kBatTop + 566, 0.0F), 1, 248},
                                         ZoneCase{Bat::Left, kBatTop + 565, 0, kUnturned},
                                         ZoneCase{Bat::Left, kBatTop + 563, 0, kUnturned},
                                         ZoneCase{Bat::Left, std::nextafter(kBatTop + 563, 0.0F), 1, 293}));

TEST_P(Zone, TurnsTheBallByTheZoneItsCentreIsLevelWith) {
    const ZoneCase z = GetParam();
    const float edge = z.bat == Bat::Right ? RightEdge() : LeftEdge();
    EXPECT_EQ(Rebound(z.bat, edge, z.c), z.bounces) << "c " << z.c;
    EXPECT_EQ(form.state.ballAngle, z.angle) << "c " << z.c;
}

TEST_F(BatReboundTest, BallStillInTheBandReboundsAgain) {
    // Reaches the right bat at 23 with its right edge at E + 40, level with
    // zone 1; the next tick leaves it at E - 31, now level with zone 0.
    loaded.PlaceBall(RightEdge() - 247, kBatTop + 47.5F);
    form.state.ballAngle = 23;

    form.BallTick();
    EXPECT_EQ(form.Shape1.Left + form.Shape1.Width, RightEdge() + 40);
    EXPECT_EQ(form.state.ballCentreY, kBatTop + 107);
    EXPECT_EQ(form.state.ballAngle, 135);
    EXPECT_EQ(loaded.Bounces(), 1);

    form.BallTick();
    EXPECT_EQ(form.Shape1.Left + form.Shape1.Width, RightEdge() - 31);
    EXPECT_EQ(form.state.ballCentreY, kBatTop + 36);
    EXPECT_EQ(form.state.ballAngle, 113);
    EXPECT_EQ(loaded.Bounces(), 2);

    form.BallTick();
    EXPECT_EQ(form.Shape1.Left + form.Shape1.Width, RightEdge() - 69);
    EXPECT_EQ(form.state.ballAngle, 113);
    EXPECT_EQ(loaded.Bounces(), 2);
}

TEST_F(BatReboundTest, LeftBatTestedAfterRightBat) {
    // Both bands around one place: the right bat turns the ball back, then
    // the left bat turns it again, and the left bat's angle stands.
    form.Shape3.Left = 10000;
    form.Shape4.Left = 10000 - form.Shape1.Width - form.Shape4.Width;
    loaded.PlaceBall(10000 - form.Shape1.Width, kBatTop + 252.5F);
    form.state.ballAngle = 90;  // straight up, so the ball stays in both bands

    form.BallTick();
    EXPECT_EQ(loaded.Bounces(), 2);
    EXPECT_EQ(form.state.ballAngle, 0);
}

struct PassCase {
    std::int16_t angle;
    float startLeft;
    float edgeAfterFirst;   // of the ball's facing edge, from the bat's
    float edgeAfterSecond;
    int servedAfter;        // ball ticks, each followed by a bat tick
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << "angle " << c.angle; }

class PassingBall : public BatReboundTest, public testing::WithParamInterface<PassCase> {};

// A horizontal ball advances 100 twips a tick, the width of the open band,
// so one that starts on an edge of the band is never inside it.
INSTANTIATE_TEST_SUITE_P(Horizontal, PassingBall,
                         testing::Values(PassCase{0, 28400 - 50 - 195 - 100, -50, 50, 6},
                                         PassCase{180, 505 + 50 + 100, 50, -50, 5}));

TEST_P(PassingBall, MissesTheBatAndIsServedAgain) {
    const PassCase p = GetParam();
    const bool right = p.angle == 0;
    const auto facingEdgeOffset = [&] {
        return right ? form.Shape1.Left + form.Shape1.Width - RightEdge() : form.Shape1.Left - LeftEdge();
    };
    loaded.PlaceBall(p.startLeft, kBatTop + 152.5F);  // centre level with the middle zone
    form.state.ballAngle = p.angle;

    int servedAfter = 0;
    for (int tick = 1; tick <= 10 && servedAfter == 0; ++tick) {
        form.BallTick();
        if (tick == 1) {
            EXPECT_EQ(facingEdgeOffset(), p.edgeAfterFirst);
        }
        if (tick == 2) {
            EXPECT_EQ(facingEdgeOffset(), p.edgeAfterSecond);
        }
        form.BatTick();
        if (loaded.Pops() > 0) {
            servedAfter = tick;
        }
    }
    EXPECT_EQ(loaded.Bounces(), 0);
    EXPECT_EQ(servedAfter, p.servedAfter);
    EXPECT_EQ(loaded.Pops(), 2);
    EXPECT_EQ(form.Shape1.Left, 14400);
    EXPECT_EQ(form.Shape1.Top, 6850);
}

}  // namespace
}  // namespace kvelt
