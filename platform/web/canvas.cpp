// SPDX-License-Identifier: MIT
// The page's canvas: painted in memory, changed rectangles put on it.
#include "platform/web/canvas.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/shared/screen_scale.h"

namespace kvelt::web {

namespace {

constexpr double kCssPixelsPerInch = 96;
// ImageData's pixels are bytes in the order red, green, blue, alpha.
constexpr PixelLayout kImageDataLayout{0, 8, 16, 0xFF000000U};
constexpr Colour kMargin{0, 0, 0};

// The canvas is sized in device pixels, so that the browser draws it one to
// one and the picture is sharp at any devicePixelRatio; its CSS size is the
// viewport's (the page's style). The page watches the size the browser
// lays the canvas out at, in device pixels (index.html's watchCanvasSize):
// rounding the viewport's CSS size times the ratio is a pixel off where the
// viewport is no whole number of CSS pixels, which squeezes the frame and
// blurs its lines. A page without that watch gets the CSS box times the
// ratio. Fills in the size and the ratio; returns the watch's count of
// sizes, which CanvasSizeCount tells again once the size has changed.
EM_JS(int, SizeCanvas, (int* width, int* height, double* ratio), {
    const canvas = Module['canvas'];
    const size = Module['kveltCanvasSize'];
    let w, h, r;
    if (size && size.width > 0) {
        w = size.width;
        h = size.height;
        r = size.ratio;
    } else {
        const box = canvas.getBoundingClientRect();
        r = window.devicePixelRatio || 1;
        w = Math.max(1, Math.round(box.width * r));
        h = Math.max(1, Math.round(box.height * r));
    }
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    HEAP32[width >> 2] = w;
    HEAP32[height >> 2] = h;
    HEAPF64[ratio >> 3] = r;
    return size ? size.generation : 0;
});

EM_JS(int, CanvasSizeCount, (), {
    const size = Module['kveltCanvasSize'];
    return size ? size.generation : 0;
});

// One rectangle of the frame in memory onto the canvas. The ImageData is a
// view of the wasm memory, made again when the memory has grown (which
// detaches the old view) or the canvas has a new size.
EM_JS(void, PutRect, (const void* pixels, int width, int height, int x, int y, int w, int h), {
    const canvas = Module['canvas'];
    let put = Module['kveltPut'];
    if (!put || put.buffer !== HEAPU8.buffer || put.pixels !== pixels || put.image.width !== width ||
        put.image.height !== height) {
        const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
        put = {buffer : HEAPU8.buffer, pixels : pixels, image : new ImageData(bytes, width, height),
               context : canvas.getContext('2d', {alpha : false})};
        Module['kveltPut'] = put;
    }
    put.context.putImageData(put.image, 0, 0, x, y, w, h);
});

}  // namespace

Canvas::Canvas() {
    sizeCount_ = SizeCanvas(&canvasWidth_, &canvasHeight_, &ratio_);
    width_ = canvasWidth_;
    height_ = canvasHeight_;
    dpi_ = kCssPixelsPerInch * ratio_;
    zoom_ = DisplayPixelsPerScreenPixel(height_, dpi_);
    Fit();
}

float Canvas::ScreenWidthTwips() const { return static_cast<float>(width_ * TwipsPerPixel(dpi_) / zoom_); }

float Canvas::ScreenHeightTwips() const { return static_cast<float>(height_ * TwipsPerPixel(dpi_) / zoom_); }

void Canvas::Fit() {
    const double fit = std::min(double(canvasWidth_) / width_, double(canvasHeight_) / height_);
    const int w = std::min(canvasWidth_, static_cast<int>(std::lround(width_ * fit)));
    const int h = std::min(canvasHeight_, static_cast<int>(std::lround(height_ * fit)));
    scale_ = PixelScale(zoom_ * fit, dpi_);
    frame_ = {(canvasWidth_ - w) / 2, (canvasHeight_ - h) / 2, w, h};
    pixels_.assign(static_cast<std::size_t>(canvasWidth_) * canvasHeight_, kImageDataLayout.Pack(kMargin));
    repaint_ = true;
}

void Canvas::ToFrame(double cssX, double cssY, int& x, int& y) const {
    x = static_cast<int>(std::floor(cssX * ratio_)) - frame_.x;
    y = static_cast<int>(std::floor(cssY * ratio_)) - frame_.y;
}

void Canvas::Repaint(const Form& form, const PixelRect& area) {
    // In the frame's own coordinates: the frame's (0, 0) is the canvas's
    // (frame_.x, frame_.y).
    Picture picture(pixels_.data() + static_cast<std::ptrdiff_t>(area.y + frame_.y) * canvasWidth_ + area.x + frame_.x,
                    canvasWidth_ * 4, area, kImageDataLayout);
    PaintForm(picture, form, scale_, area);
}

bool Canvas::NeedsWhole(const Form& form) const { return repaint_ || shownForm_.NeedsWhole(form); }

void Canvas::Put(const PixelRect& area) {
    PutRect(pixels_.data(), canvasWidth_, canvasHeight_, area.x, area.y, area.w, area.h);
}

bool Canvas::Present(const Form& form) {
    if (CanvasSizeCount() != sizeCount_) {
        const int oldWidth = canvasWidth_;
        const int oldHeight = canvasHeight_;
        sizeCount_ = SizeCanvas(&canvasWidth_, &canvasHeight_, &ratio_);
        // A new size clears the canvas; the same size keeps its pixels.
        if (canvasWidth_ != oldWidth || canvasHeight_ != oldHeight) {
            Fit();
        }
    }
    if (NeedsWhole(form)) {
        repaint_ = false;
        Repaint(form, {0, 0, frame_.w, frame_.h});
        shownForm_.Remember(form);
        Put({0, 0, canvasWidth_, canvasHeight_});
        return true;
    }
    const PixelRect inside{0, 0, frame_.w, frame_.h};
    bool put = false;
    for (const PixelRect& dirty : shownForm_.FindDirty(form, scale_)) {
        const PixelRect area = Intersect(dirty, inside);
        if (!area.Empty()) {
            Repaint(form, area);
            Put({area.x + frame_.x, area.y + frame_.y, area.w, area.h});
            put = true;
        }
    }
    return put;
}

}  // namespace kvelt::web
