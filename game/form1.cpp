// SPDX-License-Identifier: MIT
// Form1's design and its start-up.
#include "game/form1.h"

#include "platform/colour.h"
#include "platform/numbers.h"
#include "game/settings.h"

namespace kvelt {

namespace {

constexpr std::int32_t kDesignInterval = 20;  // ms, both timers

SettingsControls SettingsOf(Form1& form) {
    return {form.Slider1, form.Slider2, form.Slider3, form.Shape3, form.Shape4, form.Timer2};
}

}  // namespace

Form1::Form1(Services& services)
    : Shape1{4920, 2280, 195, 195, ShapeKind::Circle},
      Shape3{7035, 2520, 105, 500, ShapeKind::Oval},
      Shape4{450, 2655, 105, 495, ShapeKind::Oval},
      Timer1(kDesignInterval),
      Timer2(kDesignInterval),
      services_(services) {
    Caption = "Kvelt";
    Width = 7740;
    Height = 7785;

    Slider1.Left = 5625;
    Slider1.Top = 7230;
    Slider1.Width = 1800;
    Slider1.Height = 300;
    Slider2.Left = 0;
    Slider2.Top = 7290;
    Slider2.Width = 1800;
    Slider2.Height = 300;
    Slider3.Left = 90;
    Slider3.Top = 105;
    Slider3.Width = 1800;
    Slider3.Height = 300;
    // The design interval; start-up's 40 must differ from it, so that setting
    // 40 raises the change event that reaches the ball timer.
    Slider3.SetMax(100);
    Slider3.SetMin(1);
    Slider3.SetValue(kDesignInterval);

    // The ball last, so that it is drawn over a bat it meets.
    AddControl(Shape3);
    AddControl(Shape4);
    AddControl(Shape1);
    AddControl(Slider1);
    AddControl(Slider2);
    AddControl(Slider3);
    AddControl(Timer1);
    AddControl(Timer2);
    SetBat(BatSide::Left, Shape4);
    SetBat(BatSide::Right, Shape3);

    Timer1.Tick = [this] { BatTick(); };
    Timer2.Tick = [this] { BallTick(); };
    BindSettings(SettingsOf(*this));
}

void Form1::Load() {
    const double screenWidth = services_.ScreenWidth();
    const double screenHeight = services_.ScreenHeight();

    BackColor = PaletteColour(0);
    Shape3.FillColor = PaletteColour(15);
    Shape4.FillColor = PaletteColour(15);
    state.speedFactor = toInt16(1.2);
    state.fieldTop = 500;
    state.fieldBottom = toInt16(screenHeight - 2000);

    // Halves keep their fraction here: these are single-precision places.
    Shape1.Left = toSingle(screenWidth / 2);
    Shape1.Top = toSingle(screenHeight / 2);
    Shape3.Left = toSingle(screenWidth - 400);
    Shape3.Top = toSingle(screenHeight / 2);
    Shape4.Left = 400;
    Shape4.Top = toSingle(screenHeight / 2);

    Width = toSingle(screenWidth);
    Height = toSingle(screenHeight);
    Top = 0;
    Left = 0;

    // The field lines run from the left bat's outer edge to the right bat's,
    // drawn once on the persistent canvas beneath the shapes.
    AutoRedraw = true;
    const float lineLeft = Shape4.Left;
    const float lineRight = toSingle(double{Shape3.Left} + Shape3.Width);
    Line(lineLeft, state.fieldTop, lineRight, state.fieldTop, PaletteColour(7));
    Line(lineLeft, state.fieldBottom, lineRight, state.fieldBottom, PaletteColour(7));

    NewDirection();
    SetUpSettings(SettingsOf(*this), services_, state.fieldTop, state.fieldBottom);
}

}  // namespace kvelt
