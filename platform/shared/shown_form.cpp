// SPDX-License-Identifier: MIT
// What the screen shows of the form, the boxes a frame must repaint, and
// painting them.
#include "platform/shared/shown_form.h"

namespace kvelt {

namespace {

// Two boxes far apart are cheaper as two rectangles than as the one that
// spans them (a re-serve moves the ball across the screen).
bool WorthJoining(const PixelRect& a, const PixelRect& b) {
    const PixelRect joined = Union(a, b);
    const long long apart = static_cast<long long>(a.w) * a.h + static_cast<long long>(b.w) * b.h;
    return static_cast<long long>(joined.w) * joined.h <= 2 * apart;
}

}  // namespace

void PaintForm(Picture& picture, const Form& form, const PixelScale& scale, const PixelRect& area) {
    // The canvas is only the back colour and the lines drawn on it, so it is
    // drawn again beneath each repainted area rather than kept in a copy.
    picture.Fill(area, area, form.BackColor);
    for (const CanvasLine& line : form.CanvasLines()) {
        picture.Line(line, scale, area);
    }
    for (const Shape* shape : form.Shapes()) {
        if (!Intersect(BoundsOf(*shape, scale), area).Empty()) {
            picture.Paint(*shape, scale, area);
        }
    }
    for (const Slider* slider : form.Sliders()) {
        const SliderLook look = SliderLook::Of(*slider);
        if (!Intersect(BoundsOf(look, scale), area).Empty()) {
            PaintSlider(picture, look, scale, area);
        }
    }
}

// Room for a busy frame's rectangles, so the loop does not allocate for them.
ShownForm::ShownForm() { dirty_.reserve(32); }

bool ShownForm::NeedsWhole(const Form& form) const {
    return !remembered_ || form.BackColor != backColor_ || form.CanvasLines().size() != lines_ ||
           form.Shapes().size() != shapes_.size() || form.Sliders().size() != sliders_.size();
}

bool ShownForm::Changed(const Form& form) const {
    if (NeedsWhole(form)) {
        return true;
    }
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        if (!(*form.Shapes()[i] == shapes_[i])) {
            return true;
        }
    }
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        if (!(SliderLook::Of(*form.Sliders()[i]) == sliders_[i])) {
            return true;
        }
    }
    return false;
}

void ShownForm::Remember(const Form& form) {
    remembered_ = true;
    backColor_ = form.BackColor;
    lines_ = form.CanvasLines().size();
    shapes_.clear();
    sliders_.clear();
    for (const Shape* shape : form.Shapes()) {
        shapes_.push_back(*shape);
    }
    for (const Slider* slider : form.Sliders()) {
        sliders_.push_back(SliderLook::Of(*slider));
    }
}

void ShownForm::AddDirty(const PixelRect& before, const PixelRect& after) {
    if (WorthJoining(before, after)) {
        dirty_.push_back(Union(before, after));
    } else {
        dirty_.push_back(before);
        dirty_.push_back(after);
    }
}

const std::vector<PixelRect>& ShownForm::FindDirty(const Form& form, const PixelScale& scale) {
    dirty_.clear();
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        const Shape& now = *form.Shapes()[i];
        if (!(now == shapes_[i])) {
            AddDirty(BoundsOf(shapes_[i], scale), BoundsOf(now, scale));
            shapes_[i] = now;
        }
    }
    for (std::size_t i = 0; i < sliders_.size(); ++i) {
        const SliderLook now = SliderLook::Of(*form.Sliders()[i]);
        if (!(now == sliders_[i])) {
            AddDirty(BoundsOf(sliders_[i], scale), BoundsOf(now, scale));
            sliders_[i] = now;
        }
    }
    return dirty_;
}

}  // namespace kvelt
