// SPDX-License-Identifier: MIT
// The form: the one window, with its background, its persistent canvas and
// the controls it carries. A game derives from it and registers its controls.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/colour.h"
#include "platform/game_keys.h"
#include "platform/shape.h"
#include "platform/slider.h"
#include "platform/timer.h"

namespace kvelt {

struct CanvasLine {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    Colour colour;

    friend bool operator==(const CanvasLine&, const CanvasLine&) = default;
};

class Form {
public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    // Run once by the runtime before the window is first shown; no other
    // event runs until it returns.
    virtual void Load() = 0;

    std::string Caption;
    Colour BackColor;
    // Twips; the runtime's window covers the screen whatever these say.
    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    // Lines drawn while this is on stay beneath the shapes through every
    // repaint. With it off a line would vanish at the next repaint, and as
    // the runtime repaints from the canvas alone such a line never shows.
    bool AutoRedraw = false;

    // A solid line one pixel wide, from (x1, y1) to (x2, y2), in twips.
    void Line(float x1, float y1, float x2, float y2, Colour colour);

    const std::vector<CanvasLine>& CanvasLines() const { return canvas_; }
    std::span<Shape* const> Shapes() const { return shapes_; }
    std::span<Slider* const> Sliders() const { return sliders_; }
    std::span<Timer* const> Timers() const { return timers_; }

    // The shape each side's keys move, or none. A device that aims at a
    // place rather than pressing a key (a finger on a touch screen) holds
    // the key that moves the bat towards it; the rules still move the bat
    // only by its keys, and never learn which device held them.
    const Shape* Bat(BatSide side) const { return side == BatSide::Left ? leftBat_ : rightBat_; }

protected:
    // Drawing order: later shapes are drawn over earlier ones.
    void AddControl(Shape& shape) { shapes_.push_back(&shape); }
    void AddControl(Slider& slider) { sliders_.push_back(&slider); }
    void AddControl(Timer& timer) { timers_.push_back(&timer); }
    void SetBat(BatSide side, const Shape& shape) { (side == BatSide::Left ? leftBat_ : rightBat_) = &shape; }

private:
    std::vector<CanvasLine> canvas_;
    std::vector<Shape*> shapes_;
    std::vector<Slider*> sliders_;
    std::vector<Timer*> timers_;
    const Shape* leftBat_ = nullptr;
    const Shape* rightBat_ = nullptr;
};

}  // namespace kvelt
