// SPDX-License-Identifier: MIT
// Start-up: the field, the start places, the window and the game state that
// Form1's Load leaves, on screens with whole and fractional twip heights.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/colour.h"

namespace kvelt {
namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kLightGrey{192, 192, 192};
constexpr Colour kWhite{255, 255, 255};

struct Screen {
    float width;
    float height;
    std::int16_t fieldBottom;
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// H - 2000 ends in .5 on the last two: one rounds up to its even neighbour,
// the other down.
constexpr Screen kScreens[] = {
    {28800, 16200, 14200},
    {19205, 12345.5F, 10346},
    {19205, 12344.5F, 10344},
};

class StartUp : public testing::TestWithParam<Screen> {};

INSTANTIATE_TEST_SUITE_P(Screens, StartUp, testing::ValuesIn(kScreens));

TEST_P(StartUp, FieldLinesRunBetweenTheBatsOuterEdges) {
    const Screen screen = GetParam();
    test::LoadedForm loaded(screen.width, screen.height);
    const Form1& form = loaded.form;

    EXPECT_EQ(form.state.fieldTop, 500);
    EXPECT_EQ(form.state.fieldBottom, screen.fieldBottom);
    EXPECT_TRUE(form.AutoRedraw);
    const float right = screen.width - 295;
    ASSERT_EQ(form.CanvasLines().size(), 2U);
    EXPECT_EQ(form.CanvasLines()[0], (CanvasLine{400, 500, right, 500, kLightGrey}));
    EXPECT_EQ(form.CanvasLines()[1], (CanvasLine{400, float(screen.fieldBottom), right, float(screen.fieldBottom), kLightGrey}));
}

TEST_P(StartUp, BallAndBatsStartAtTheirPlaces) {
    const Screen screen = GetParam();
    test::LoadedForm loaded(screen.width, screen.height);
    const Form1& form = loaded.form;
    const float middleY = screen.height / 2;

    EXPECT_EQ(form.Shape1, (Shape{screen.width / 2, middleY, 195, 195, ShapeKind::Circle, form.Shape1.FillColor}));
    EXPECT_EQ(form.Shape3, (Shape{screen.width - 400, middleY, 105, 1500, ShapeKind::Oval, kWhite}));
    EXPECT_EQ(form.Shape4, (Shape{400, middleY, 105, 1500, ShapeKind::Oval, kWhite}));
}

TEST_P(StartUp, WindowCoversTheScreenInBlack) {
    const Screen screen = GetParam();
    test::LoadedForm loaded(screen.width, screen.height);
    const Form1& form = loaded.form;

    EXPECT_EQ(form.Caption, "Kvelt");
    EXPECT_EQ(form.BackColor, kBlack);
    EXPECT_EQ(form.Left, 0);
    EXPECT_EQ(form.Top, 0);
    EXPECT_EQ(form.Width, screen.width);
    EXPECT_EQ(form.Height, screen.height);
}

TEST_P(StartUp, GameStateHoldsItsStartValues) {
    const Screen screen = GetParam();
    HeadlessServices services(screen.width, screen.height);
    services.scriptedRnd = {0.5F};  // entry 8 of the serve list
    Form1 form(services);
    form.Load();
    const GameState& s = form.state;

    EXPECT_EQ(s.ballX, screen.width / 2);
    EXPECT_EQ(s.ballY, screen.height / 2);
    EXPECT_EQ(s.ballAngle, 180);
    EXPECT_EQ(s.speedFactor, 1);
    EXPECT_EQ(s.fieldTop, 500);
    EXPECT_EQ(s.fieldBottom, screen.fieldBottom);
    // Written only by the ticks.
    EXPECT_EQ(s.ballCentreY, 0);
    EXPECT_EQ(s.rightZone, 0);
    EXPECT_EQ(s.leftZone, 0);
    EXPECT_EQ(s.stepX, 0);
    EXPECT_EQ(s.stepY, 0);
    EXPECT_FALSE(s.keyUp || s.keyDown || s.keyA || s.keyY || s.keyEscape);

    // The first serve, drawn once from a generator seeded with the time.
    EXPECT_EQ(services.sounds, std::vector<std::string>{"/opt/kvelt\\pop.wav"});
    EXPECT_EQ(services.seeds, std::vector<float>{43200.0F});
}

TEST(StartUp, FirstBallTickStepsFromTheScreenCentre) {
    HeadlessServices services(test::kWideWidth, test::kWideHeight);
    services.scriptedRnd = {0.0F};  // angle 0
    Form1 form(services);
    form.Load();
    form.BallTick();
    EXPECT_EQ(form.Shape1.Left, 14400 + 100);
    EXPECT_EQ(form.Shape1.Top, 8100);
}

TEST(StartUp, BatsBelowTheFieldWaitForTheFirstBatTick) {
    // 400 pixels high: a 1500-twip bat at mid-height reaches below the field.
    test::LoadedForm loaded(test::kWideWidth, 6000);
    Form1& form = loaded.form;
    ASSERT_EQ(form.state.fieldBottom, 4000);
    EXPECT_EQ(form.Shape3.Top, 3000);
    EXPECT_EQ(form.Shape4.Top, 3000);

    form.BatTick();
    EXPECT_EQ(form.Shape3.Top, 2500);
    EXPECT_EQ(form.Shape4.Top, 2500);
}

TEST(Palette, GameColoursAreExact) {
    EXPECT_EQ(PaletteColour(0), kBlack);
    EXPECT_EQ(PaletteColour(7), kLightGrey);
    EXPECT_EQ(PaletteColour(15), kWhite);
}

}  // namespace
}  // namespace kvelt
