// SPDX-License-Identifier: MIT
// The form's persistent canvas.
#include "platform/form.h"

namespace kvelt {

void Form::Line(float x1, float y1, float x2, float y2, Colour colour) {
    if (AutoRedraw) {
        canvas_.push_back({x1, y1, x2, y2, colour});
    }
}

}  // namespace kvelt
