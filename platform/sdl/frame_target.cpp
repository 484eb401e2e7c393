// SPDX-License-Identifier: MIT
// The two frame targets: the window's surface, and a streaming texture.
#include "platform/sdl/frame_target.h"

#include <SDL.h>

#include <optional>

#include "platform/sdl/wayland/wayland_target.h"

namespace kvelt::sdl {

namespace {

// Only formats of four bytes with eight bits a colour are painted directly;
// a window of 15 or 16 bits (a remote desktop, a VNC session) is painted in
// a copy of that format and converted rectangle by rectangle as it goes up;
// an indexed one is shown through a texture.
std::optional<PixelLayout> LayoutOf(const SDL_PixelFormat& format) {
    const bool eightBits =
        format.Rmask >> format.Rshift == 0xFF && format.Gmask >> format.Gshift == 0xFF &&
        format.Bmask >> format.Bshift == 0xFF;
    if (format.BytesPerPixel != 4 || !eightBits) {
        return std::nullopt;
    }
    return PixelLayout{format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

// Direct colour of two or three bytes, which SDL's blitter converts to.
bool Convertible(const SDL_PixelFormat& format) {
    return format.palette == nullptr && (format.BytesPerPixel == 2 || format.BytesPerPixel == 3);
}

struct FreeSurface {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

class SurfaceTarget final : public FrameTarget {
public:
    explicit SurfaceTarget(SDL_Window* window) : window_(window) {}

    Pixels Begin() override {
        // SDL makes a new surface after the window changes size; the old
        // one is gone with its pixels.
        SDL_Surface* now = SDL_GetWindowSurface(window_);
        if (now == nullptr) {
            window_surface_ = surface_ = nullptr;
            return Pixels::Lost;
        }
        const bool fresh = now != window_surface_;
        if (fresh && !Take(now)) {
            window_surface_ = surface_ = nullptr;
            return Pixels::Lost;
        }
        return fresh ? Pixels::Fresh : Pixels::Kept;
    }
    int Width() const override { return surface_ != nullptr ? surface_->w : 0; }
    int Height() const override { return surface_ != nullptr ? surface_->h : 0; }

    Picture Open(const PixelRect& area, int dx, int dy) override {
        auto* pixels = static_cast<unsigned char*>(surface_->pixels) +
                       static_cast<std::ptrdiff_t>(area.y + dy) * surface_->pitch + (area.x + dx) * 4;
        return Picture(pixels, surface_->pitch, area, layout_);
    }
    void Close() override {}

    bool Show(const std::vector<PixelRect>& areas) override {
        rects_.clear();
        for (const PixelRect& a : areas) {
            rects_.push_back(SDL_Rect{a.x, a.y, a.w, a.h});
        }
        if (copy_) {
            for (SDL_Rect& rect : rects_) {
                SDL_Rect to = rect;
                if (SDL_BlitSurface(copy_.get(), &rect, window_surface_, &to) != 0) {
                    return false;
                }
            }
        }
        return rects_.empty() ||
               SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) == 0;
    }

private:
    // Paints straight into `now`, or into a 32-bit copy of its size that
    // Show converts from.
    bool Take(SDL_Surface* now) {
        copy_.reset();
        std::optional<PixelLayout> layout = LayoutOf(*now->format);
        surface_ = now;
        if (!layout && Convertible(*now->format)) {
            copy_.reset(SDL_CreateRGBSurfaceWithFormat(0, now->w, now->h, 32, SDL_PIXELFORMAT_RGB888));
            surface_ = copy_.get();
            layout = surface_ != nullptr ? LayoutOf(*surface_->format) : std::nullopt;
        }
        if (!layout) {
            return false;
        }
        window_surface_ = now;
        layout_ = *layout;
        return true;
    }

    SDL_Window* window_;
    SDL_Surface* window_surface_ = nullptr;
    std::unique_ptr<SDL_Surface, FreeSurface> copy_;
    SDL_Surface* surface_ = nullptr;  // where the frame is painted
    PixelLayout layout_{};
    std::vector<SDL_Rect> rects_;
};

class TextureTarget final : public FrameTarget {
public:
    explicit TextureTarget(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~TextureTarget() override {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        SDL_DestroyRenderer(renderer_);
    }
    TextureTarget(const TextureTarget&) = delete;
    TextureTarget& operator=(const TextureTarget&) = delete;

    Pixels Begin() override {
        int w = 0;
        int h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
            return Pixels::Lost;
        }
        if (texture_ != nullptr && w == width_ && h == height_) {
            return Pixels::Kept;
        }
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
        width_ = texture_ != nullptr ? w : 0;
        height_ = texture_ != nullptr ? h : 0;
        return texture_ != nullptr ? Pixels::Fresh : Pixels::Lost;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

    Picture Open(const PixelRect& area, int dx, int dy) override {
        // A lock hands out memory that need not hold what was painted
        // before; every area opened is painted whole, so that is no loss.
        const SDL_Rect rect{area.x + dx, area.y + dy, area.w, area.h};
        void* pixels = nullptr;
        int pitch = 0;
        locked_ = SDL_LockTexture(texture_, &rect, &pixels, &pitch) == 0;
        // Where the lock fails, the picture is empty and paints nothing.
        return locked_ ? Picture(pixels, pitch, area, kLayout) : Picture(nullptr, 0, PixelRect{}, kLayout);
    }
    void Close() override {
        if (locked_) {
            SDL_UnlockTexture(texture_);
            locked_ = false;
        }
    }

    bool Show(const std::vector<PixelRect>& areas) override {
        if (areas.empty()) {
            return true;
        }
        // What a renderer presented is gone from its back buffer, so the
        // whole texture is drawn every frame; only the changed parts of it
        // were uploaded.
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return true;
    }

private:
    static constexpr PixelLayout kLayout{16, 8, 0, 0};
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool locked_ = false;
};

}  // namespace

std::unique_ptr<FrameTarget> FrameTarget::For(SDL_Window* window, std::string& error) {
    if (std::unique_ptr<FrameTarget> buffers = WaylandBuffers(window)) {
        return buffers;
    }
    // The format is asked first: a window that has made a surface cannot
    // take a renderer any more in SDL 2.26.
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_GetWindowPixelFormat(window));
    const bool paintable = format != nullptr && (LayoutOf(*format) || Convertible(*format));
    if (format != nullptr) {
        SDL_FreeFormat(format);
    }
    if (paintable) {
        auto target = std::make_unique<SurfaceTarget>(window);
        if (target->Begin() != Pixels::Lost) {
            return target;
        }
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        error = std::string("no way to draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<TextureTarget>(renderer);
}

}  // namespace kvelt::sdl
