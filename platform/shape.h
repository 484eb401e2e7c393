// SPDX-License-Identifier: MIT
// A windowless shape: plain data that the runtime draws as it stands.
// A write takes effect on screen with no further call.
#pragma once

#include "platform/colour.h"

namespace kvelt {

enum class ShapeKind { Circle, Oval };

struct Shape {
    // Twips from the top-left corner of the form.
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    ShapeKind Kind = ShapeKind::Oval;
    // The toolkit's default fill is white, so a shape whose colour nobody
    // sets still shows on the black field.
    Colour FillColor{255, 255, 255};

    friend bool operator==(const Shape&, const Shape&) = default;
};

}  // namespace kvelt
