// SPDX-License-Identifier: MIT
// A Form1 loaded on headless services at a given screen size, with the
// helpers the game's tests share: counting the sounds played and putting the
// ball somewhere by hand.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "game/form1.h"
#include "platform/headless/headless_services.h"

namespace kvelt::test {

// 1920 x 1080 pixels.
inline constexpr float kWideWidth = 28800;
inline constexpr float kWideHeight = 16200;

struct LoadedForm {
    explicit LoadedForm(float screenWidth = kWideWidth, float screenHeight = kWideHeight)
        : services(screenWidth, screenHeight), form(services) {
        form.Load();
    }

    int Sounds(std::string_view name) const {
        return static_cast<int>(std::count_if(services.sounds.begin(), services.sounds.end(),
                                              [name](const std::string& path) { return path.ends_with(name); }));
    }
    int Pops() const { return Sounds("\\pop.wav"); }
    int Bounces() const { return Sounds("\\bounce.wav"); }

    // Puts the ball's shape and its logical place at (left, top), as a serve
    // would leave them.
    void PlaceBall(float left, float top) {
        form.Shape1.Left = left;
        form.Shape1.Top = top;
        form.state.ballX = left;
        form.state.ballY = top;
    }

    HeadlessServices services;
    Form1 form;
};

}  // namespace kvelt::test
