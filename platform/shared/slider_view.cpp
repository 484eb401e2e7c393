// SPDX-License-Identifier: MIT
// The sliders' painting, hit testing and mouse handling.
#include "platform/shared/slider_view.h"

#include <algorithm>
#include <cmath>

namespace kvelt {

namespace {

// Turns a slider's place and value into whole-pixel parts, and pointer positions back into values.
// SliderGeometry is built afresh from a SliderLook for painting, hit testing and value lookup
// alike, so at one scale the drawn parts and those that react to the pointer agree. A press finds
// the topmost slider under it, sets its value and keeps its index; later moves reuse that index
// without another hit test, until a release clears it or another press replaces it.
constexpr Colour kTrackShadow{128, 128, 128};
constexpr Colour kTrackLight{255, 255, 255};
constexpr Colour kTrackGroove{64, 64, 64};
constexpr Colour kThumbFace{192, 192, 192};
constexpr Colour kThumbLight{255, 255, 255};
constexpr Colour kThumbShadow{96, 96, 96};
constexpr Colour kTick{160, 160, 160};
constexpr int kTicks = 11;  // every tenth of the range
// Fifty notches of the wheel from end to end.
constexpr std::int32_t kWheelNotches = 50;


// The slider's parts in pixels, shared by painting and hit testing.
struct SliderGeometry {
    // Members initialize in the order declared here, and each later one builds on those before it,
    // so box must stay first. The track is inset by half a thumb: a 200 by 40 box at the origin
    // gives a thumb 20 by 30, a track from 11 to 188 and a groove at 16.
    PixelRect box;
    int thumbWidth;
    int thumbHeight;
    int trackLeft;
    int trackRight;
    int grooveY;

    SliderGeometry(const SliderLook& s, const PixelScale& scale)
        : box{PixelFloor(scale.ToPixels(s.Left)), PixelFloor(scale.ToPixels(s.Top)),
              std::max(1, PixelRound(scale.ToPixels(s.Width))), std::max(1, PixelRound(scale.ToPixels(s.Height)))},
          thumbWidth(std::max(4, box.h / 2)),
          thumbHeight(std::max(6, box.h * 3 / 4)),
          trackLeft(box.x + thumbWidth / 2 + 1),
          trackRight(std::max(trackLeft, box.x + box.w - 2 - thumbWidth / 2)),
          grooveY(box.y + 1 + thumbHeight / 2) {}

    int ThumbCentre(const SliderLook& s) const {
        if (s.Max <= s.Min) {
            return trackLeft;
        }
        // Subtracting as doubles keeps a range wider than 32 bits from overflowing.
        const double fraction = (static_cast<double>(s.Value) - s.Min) / (static_cast<double>(s.Max) - s.Min);
        return trackLeft + PixelRound(fraction * (trackRight - trackLeft));
    }
};

bool Contains(const PixelRect& box, int x, int y) {
    return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

std::optional<std::size_t> SliderAt(const Form& form, const PixelScale& scale, int x, int y) {
    // The last slider is drawn on top, so it is hit first.
    const auto sliders = form.Sliders();
    // Testing before decrementing lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = sliders.size(); i-- > 0;) {
        if (Contains(BoundsOf(SliderLook::Of(*sliders[i]), scale), x, y)) {
            return i;
        }
    }
    return std::nullopt;
}

void MoveTo(Slider& slider, const PixelScale& scale, int x) {
    slider.SetValue(SliderValueAt(SliderLook::Of(slider), scale, x));
}

}  // namespace

SliderLook SliderLook::Of(const Slider& s) {
    return {s.Left, s.Top, s.Width, s.Height, s.Min(), s.Max(), s.Value()};
}

PixelRect BoundsOf(const SliderLook& slider, const PixelScale& scale) {
    return SliderGeometry(slider, scale).box;
}

std::int32_t SliderValueAt(const SliderLook& s, const PixelScale& scale, int pixelX) {
    const SliderGeometry g(s, scale);
    if (g.trackRight <= g.trackLeft || s.Max <= s.Min) {
        return s.Min;
    }
    // Clamping pins columns beyond the track to its ends, so a drag may run past the slider. On a
    // track from 11 to 188 with values 0 to 100, column 100 gives 89/177 and so 50, whose thumb is
    // centred on column 100 again.
    const double fraction = std::clamp(double(pixelX - g.trackLeft) / (g.trackRight - g.trackLeft), 0.0, 1.0);
    return s.Min + static_cast<std::int32_t>(std::lround(fraction * (double(s.Max) - s.Min)));
}

void PaintSlider(Picture& picture, const SliderLook& slider, const PixelScale& scale, const PixelRect& clip) {
    const SliderGeometry g(slider, scale);
    const int f = scale.PenWidth();
    const int trackWidth = g.trackRight - g.trackLeft + 1;
    // A sunken groove: shadow above, light below.
    picture.Fill({g.trackLeft, g.grooveY - 2 * f, trackWidth, f}, clip, kTrackShadow);
    picture.Fill({g.trackLeft, g.grooveY - f, trackWidth, 2 * f}, clip, kTrackGroove);
    picture.Fill({g.trackLeft, g.grooveY + f, trackWidth, f}, clip, kTrackLight);

    const int tickTop = g.box.y + g.thumbHeight + 2 * f;
    const int tickHeight = std::max(f, g.box.y + g.box.h - tickTop - f);
    for (int i = 0; i < kTicks; ++i) {
        // Eleven marks span ten gaps, so dividing by one less puts the outer marks exactly on the
        // track's ends.
        const int x = g.trackLeft + PixelRound(double(g.trackRight - g.trackLeft) * i / (kTicks - 1));
        picture.Fill({x, tickTop, f, tickHeight}, clip, kTick);
    }

    const int thumbLeft = g.ThumbCentre(slider) - g.thumbWidth / 2;
    const PixelRect thumb{thumbLeft, g.box.y + f, g.thumbWidth, g.thumbHeight};
    // The order matters: the light leaves a shadow strip at the right and bottom, then the inset
    // face leaves a light strip at the left and top.
    picture.Fill(thumb, clip, kThumbShadow);
    picture.Fill({thumb.x, thumb.y, thumb.w - f, thumb.h - f}, clip, kThumbLight);
    picture.Fill({thumb.x + f, thumb.y + f, thumb.w - 2 * f, thumb.h - 2 * f}, clip, kThumbFace);
}

bool OnSlider(const Form& form, const PixelScale& scale, int x, int y) {
    return SliderAt(form, scale, x, y).has_value();
}

void SliderPointer::Handle(const Form& form, const PixelScale& scale, const PointerEvent& event) {
    switch (event.kind) {
        case PointerEvent::Kind::Press:
            Press(form, scale, event.x, event.y);
            break;
        case PointerEvent::Kind::Move:
            // The row is ignored, so a drag goes on above or below the slider.
            if (dragging_ && event.held) {
                MoveTo(*form.Sliders()[*dragging_], scale, event.x);
            }
            break;
        case PointerEvent::Kind::Release:
            dragging_.reset();
            break;
        case PointerEvent::Kind::Wheel:
            Wheel(form, scale, event.x, event.y, event.notches);
            break;
    }
}

void SliderPointer::Press(const Form& form, const PixelScale& scale, int x, int y) {
    dragging_ = SliderAt(form, scale, x, y);
    if (dragging_) {
        MoveTo(*form.Sliders()[*dragging_], scale, x);
    }
}

void SliderPointer::Wheel(const Form& form, const PixelScale& scale, int x, int y, int notches) {
    if (const auto hit = SliderAt(form, scale, x, y)) {
        Slider& slider = *form.Sliders()[*hit];
        // The division truncates: a range of 120 steps by 2 and takes sixty notches. Below 50 it
        // would give 0, hence the floor of 1.
        const std::int32_t step = std::max<std::int32_t>(1, (slider.Max() - slider.Min()) / kWheelNotches);
        slider.SetValue(slider.Value() + notches * step);
    }
}

}  // namespace kvelt
