// SPDX-License-Identifier: MIT
// What the screen shows of the form, for the desktop's Display and the
// browser's Canvas alike: the form's shapes and sliders as last shown,
// the pixel boxes that changed since, and the form painted over one of
// them. Plain C++ over the form and someone else's pixels, no SDL; where
// the pixels live and how they reach the screen stays with the caller.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/shared/picture.h"
#include "platform/form.h"
#include "platform/shared/slider_view.h"

namespace kvelt {

// Paints the form over `area` of the frame: the back colour and the lines
// drawn on it, then each shape and slider that reaches into the area.
void PaintForm(Picture& picture, const Form& form, const PixelScale& scale, const PixelRect& area);

class ShownForm {
public:
    ShownForm();

    // Whether the form changed in a way only a whole repaint shows: a new
    // back colour, lines drawn or cleared, shapes or sliders added or
    // removed; and true before anything was remembered.
    bool NeedsWhole(const Form& form) const;
    // Whether anything on the form differs from what was shown.
    bool Changed(const Form& form) const;
    // After a whole repaint: the form as it is now is what is shown.
    void Remember(const Form& form);
    // The boxes, in the frame's pixels at `scale`, that the shapes and
    // sliders that moved or changed covered before and cover now, and takes
    // them as shown. Only when NeedsWhole is false.
    const std::vector<PixelRect>& FindDirty(const Form& form, const PixelScale& scale);

private:
    void AddDirty(const PixelRect& before, const PixelRect& after);

    bool remembered_ = false;
    Colour backColor_;
    std::size_t lines_ = 0;
    std::vector<Shape> shapes_;
    std::vector<SliderLook> sliders_;
    std::vector<PixelRect> dirty_;
};

}  // namespace kvelt
