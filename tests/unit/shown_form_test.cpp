// SPDX-License-Identifier: MIT
// What a frame repaints: the whole form when its make-up changed, else the
// boxes of what moved, joined where the one box spanning a shape's old and
// new places is at most twice their area.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/shared/shown_form.h"

namespace kvelt {
// Beside PixelRect, where a failed comparison looks for it.
static void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}
}  // namespace kvelt

namespace kvelt::sdl {
namespace {

struct TestForm : Form {
    Shape ball;
    Slider bat;
    TestForm() {
        ball = {100, 100, 10, 10};
        bat.Left = 500;
        bat.Top = 20;
        bat.Width = 200;
        bat.Height = 30;
        AddControl(ball);
        AddControl(bat);
    }
    void Load() override {}
    void AddShape(Shape& shape) { AddControl(shape); }
};

// One twip to the pixel, so a box is its shape's twips widened by a pixel
// each side for the rim.
const PixelScale kScale(1, kTwipsPerInch);

TEST(ShownForm, NeedsWholeUntilRememberedAndWhenTheMakeUpChanges) {
    TestForm form;
    ShownForm shown;
    EXPECT_TRUE(shown.NeedsWhole(form));
    EXPECT_TRUE(shown.Changed(form));
    shown.Remember(form);
    EXPECT_FALSE(shown.NeedsWhole(form));
    EXPECT_FALSE(shown.Changed(form));

    form.BackColor = {0, 0, 128};
    EXPECT_TRUE(shown.NeedsWhole(form));
    shown.Remember(form);
    form.AutoRedraw = true;
    form.Line(0, 0, 100, 100, {255, 255, 255});
    EXPECT_TRUE(shown.NeedsWhole(form));
    shown.Remember(form);
    Shape extra{10, 10, 5, 5};
    form.AddShape(extra);
    EXPECT_TRUE(shown.NeedsWhole(form));
    shown.Remember(form);
    EXPECT_FALSE(shown.Changed(form));
}

TEST(ShownForm, AMovedShapeRepaintsWhereItWasAndIsJoinedOnlyWhereCheaper) {
    struct Case {
        float left;
        std::vector<PixelRect> dirty;
    };
    // The ball's box is 12 pixels square at x 99; one box up to twice the
    // area of the two apart, 48 pixels wide here, is still one rectangle.
    const Case cases[] = {
        {102, {{99, 99, 14, 12}}},
        {136, {{99, 99, 48, 12}}},
        {137, {{99, 99, 12, 12}, {136, 99, 12, 12}}},
        {1000, {{99, 99, 12, 12}, {999, 99, 12, 12}}},
    };
    for (const Case& c : cases) {
        TestForm form;
        ShownForm shown;
        shown.Remember(form);
        form.ball.Left = c.left;
        EXPECT_FALSE(shown.NeedsWhole(form)) << c.left;
        EXPECT_TRUE(shown.Changed(form)) << c.left;
        EXPECT_EQ(shown.FindDirty(form, kScale), c.dirty) << c.left;
        // What FindDirty found is taken as shown.
        EXPECT_FALSE(shown.Changed(form)) << c.left;
        EXPECT_TRUE(shown.FindDirty(form, kScale).empty()) << c.left;
    }
}

TEST(ShownForm, ASliderChangeRepaintsTheSlider) {
    TestForm form;
    ShownForm shown;
    shown.Remember(form);
    form.bat.SetValue(5);
    ASSERT_TRUE(shown.Changed(form));
    const std::vector<PixelRect>& dirty = shown.FindDirty(form, kScale);
    const PixelRect box = BoundsOf(SliderLook::Of(form.bat), kScale);
    ASSERT_EQ(dirty.size(), 1U);
    EXPECT_EQ(dirty[0], box);
    EXPECT_FALSE(shown.Changed(form));
}

// A frame repainted only where FindDirty says ends as a fresh whole paint
// would: no trace of the old places, no part of the new ones missing.
TEST(ShownForm, RepaintingTheDirtyBoxesMatchesAWholePaint) {
    constexpr int kWidth = 800;
    constexpr int kHeight = 120;
    const PixelRect whole{0, 0, kWidth, kHeight};
    const auto paint = [&](std::vector<std::uint32_t>& frame, const Form& form, const PixelRect& area) {
        Picture picture(frame.data() + static_cast<std::ptrdiff_t>(area.y) * kWidth + area.x, kWidth * 4, area,
                        PixelLayout{});
        PaintForm(picture, form, kScale, area);
    };
    TestForm form;
    form.AutoRedraw = true;
    form.Line(0, 60, 800, 60, {0, 255, 0});
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    ShownForm shown;
    paint(frame, form, whole);
    shown.Remember(form);

    // A step, a jump across the frame and a slider moved at once.
    for (const float left : {104.5F, 640.0F}) {
        form.ball.Left = left;
        form.ball.Top += 3;
        form.bat.SetValue(form.bat.Value() + 3);
        for (const PixelRect& dirty : shown.FindDirty(form, kScale)) {
            paint(frame, form, Intersect(dirty, whole));
        }
        std::vector<std::uint32_t> fresh(frame.size());
        paint(fresh, form, whole);
        EXPECT_EQ(frame, fresh) << left;
    }
}

}  // namespace
}  // namespace kvelt::sdl
