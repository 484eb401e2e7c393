// SPDX-License-Identifier: MIT
// Painting into someone else's pixels: a view of part of a frame, with rows
// further apart than the view is wide (a locked texture, a window surface),
// in the target's own channel order.
#include "platform/shared/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kvelt::sdl {
namespace {

constexpr std::uint32_t kUntouched = 0x12345678;

// A 10x8 frame whose rows are 12 pixels apart, all untouched.
struct Frame {
    static constexpr int kWidth = 10;
    static constexpr int kHeight = 8;
    static constexpr int kStride = 12;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kStride * kHeight, kUntouched);

    // The view of `area` that a lock of it would hand out.
    Picture View(const PixelRect& area, const PixelLayout& layout = {}) {
        return Picture(&pixels[area.y * kStride + area.x], kStride * 4, area, layout);
    }
    std::uint32_t At(int x, int y) const { return pixels[y * kStride + x]; }
};

TEST(Picture, PaintsOnlyInsideItsAreaWherePixelsLie) {
    Frame frame;
    const PixelRect area{3, 2, 4, 3};
    Picture picture = frame.View(area);
    picture.Fill({0, 0, Frame::kWidth, Frame::kHeight}, {0, 0, Frame::kWidth, Frame::kHeight}, {255, 255, 255});
    for (int y = 0; y < Frame::kHeight; ++y) {
        for (int x = 0; x < Frame::kStride; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            EXPECT_EQ(frame.At(x, y), inside ? 0xFFFFFFFFU : kUntouched) << "pixel " << x << "," << y;
        }
    }
}

TEST(Picture, BlendsTheRimInTheTargetsChannelOrder) {
    // Red in the low byte, blue in the third, no alpha: ABGR's order.
    const PixelLayout bgr{0, 8, 16, 0};
    Frame frame;
    const PixelRect whole{0, 0, Frame::kWidth, Frame::kHeight};
    Picture picture = frame.View(whole, bgr);
    picture.Fill(whole, whole, {0, 0, 255});
    EXPECT_EQ(frame.At(0, 0), 0x00FF0000U) << "blue";
    // A red ball 8 pixels across at 96 dpi: its rim mixes red into blue.
    Shape ball;
    ball.Left = 15;
    ball.Top = 0;
    ball.Width = 120;
    ball.Height = 120;
    ball.FillColor = {255, 0, 0};
    picture.Paint(ball, PixelScale(1, kDefaultDpi), whole);
    EXPECT_EQ(frame.At(5, 4), 0x000000FFU) << "red in the middle";
    const std::uint32_t rim = frame.At(1, 1);
    const std::uint32_t red = rim & 0xFF;
    const std::uint32_t green = (rim >> 8) & 0xFF;
    const std::uint32_t blue = (rim >> 16) & 0xFF;
    EXPECT_GT(red, 0U) << std::hex << rim;
    EXPECT_GT(blue, 0U) << std::hex << rim;
    EXPECT_EQ(green, 0U) << std::hex << rim;
    EXPECT_NEAR(red + blue, 255, 1) << std::hex << rim;
}

TEST(Picture, DrawsALineAtTheDpiAndClipsIt) {
    // At 192 dpi a pixel is 7.5 twips: a line at 15 twips lies on row 2,
    // and from 0 to 75 twips it spans 10 pixels, less what the clip cuts.
    Frame frame;
    const PixelRect whole{0, 0, Frame::kWidth, Frame::kHeight};
    Picture picture = frame.View(whole);
    picture.Line({0, 15, 75, 15, {192, 192, 192}}, PixelScale(1, 192), {2, 0, 5, Frame::kHeight});
    for (int x = 0; x < Frame::kWidth; ++x) {
        EXPECT_EQ(frame.At(x, 2), x >= 2 && x < 7 ? 0xFFC0C0C0U : kUntouched) << "column " << x;
        EXPECT_EQ(frame.At(x, 1), kUntouched) << "row above, column " << x;
        EXPECT_EQ(frame.At(x, 3), kUntouched) << "row below, column " << x;
    }
}

TEST(Picture, PaintsALineInPiecesAsItPaintsItWhole) {
    // A frame repaints small areas of lines that cross the screen: every
    // slope and direction, with pens of one to three pixels, painted pixel
    // by pixel must give the pixels the line painted at once gives.
    const PixelRect whole{0, 0, Frame::kWidth, Frame::kHeight};
    struct Case {
        CanvasLine line;
        double zoom;
    };
    // At 192 dpi and a zoom of 1 a pixel is 7.5 twips; the frame is 75 by 60.
    const Case cases[] = {
        {{0, 15, 150, 15, {1, 2, 3}}, 1},    {{60, 45, -30, 45, {1, 2, 3}}, 1},   // across, both ways
        {{30, 0, 30, 120, {1, 2, 3}}, 1},    {{45, 45, 45, -15, {1, 2, 3}}, 1},   // down and up
        {{0, 0, 150, 60, {1, 2, 3}}, 1},     {{60, 7.5, 0, 37.5, {1, 2, 3}}, 1},  // shallow
        {{15, 0, 60, 120, {1, 2, 3}}, 1},    {{60, 45, 15, 0, {1, 2, 3}}, 1},     // steep
        {{0, 0, 45, 45, {1, 2, 3}}, 1},      {{45, 45, 0, 0, {1, 2, 3}}, 1},      // diagonal
        {{7.5, 15, 30, 15, {1, 2, 3}}, 2},   {{30, 7.5, 7.5, 7.5, {1, 2, 3}}, 2}, // thick pens
        {{15, 22.5, 15, 3.75, {1, 2, 3}}, 3}, {{7.5, 3.75, 22.5, 26.25, {1, 2, 3}}, 3},
        {{-60, 75, 120, -15, {1, 2, 3}}, 2},  // from outside the frame to outside it
    };
    for (const Case& c : cases) {
        const PixelScale scale(c.zoom, 192);
        Frame once;
        Picture all = once.View(whole);
        all.Line(c.line, scale, whole);
        Frame pieces;
        for (int y = 0; y < Frame::kHeight; ++y) {
            for (int x = 0; x < Frame::kWidth; ++x) {
                const PixelRect piece{x, y, 1, 1};
                Picture view = pieces.View(piece);
                view.Line(c.line, scale, piece);
            }
        }
        EXPECT_EQ(pieces.pixels, once.pixels) << c.line.x1 << "," << c.line.y1 << " to " << c.line.x2 << ","
                                              << c.line.y2 << " at zoom " << c.zoom;
    }
}

}  // namespace
}  // namespace kvelt::sdl
