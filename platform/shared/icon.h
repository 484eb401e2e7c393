// SPDX-License-Identifier: MIT
// The game's icon, drawn in code so the window, the desktop's icon theme
// and the Windows resource all show one picture.
#pragma once

#include <cstdint>
#include <vector>

namespace kvelt {

// The icon at size x size pixels, rows from the top, each pixel 0xAARRGGBB
// with straight (not premultiplied) alpha: a black tile with a grey rim,
// the field's two lines, the two bats and the ball. Below 32 pixels every
// edge falls on a pixel boundary and no pixel is blended, so the lines and
// the ball stay whole pixels. Called by the window set-up and the icon
// generator. Throws std::invalid_argument for a size outside 16 to 1024.
std::vector<std::uint32_t> IconPixels(int size);

}  // namespace kvelt
