// SPDX-License-Identifier: MIT
// Two buffers take turns: while the compositor holds the one last shown,
// the next frame is painted into the other. That one is a frame behind, so
// before it is painted it takes from the one last shown whatever was
// painted there since it was last current.
#include "platform/sdl/wayland/wayland_target.h"

#include <SDL.h>

#include "platform/sdl/native_window.h"

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_WAYLAND)

namespace {

// Lends out frames from two shared-memory images and hands the painted one to the compositor on
// the window's existing surface. Begin takes in release events, rebuilds both images when the
// window's pixel size has changed, picks one that is not busy and brings it up to date. Open then
// gives pictures into that image, and Show commits it and notes its areas as owed to the other
// one. Open and Show rely on the image Begin chose, so a successful Begin comes first. The
// destructor leaves the window, display and surface alone.
constexpr PixelLayout kXrgb{16, 8, 0, 0};

struct Buffer {
    wl_buffer* buffer = nullptr;
    unsigned char* pixels = nullptr;
    std::size_t bytes = 0;
    // Held by the compositor until it lets go.
    bool busy = false;
    // Whether it has ever been painted, and what was painted elsewhere since.
    bool painted = false;
    std::vector<PixelRect> behind;
};

class WaylandTarget final : public FrameTarget {
public:
    WaylandTarget(SDL_Window* window, wl_display* display, wl_surface* surface)
        : window_(window), display_(display), surface_(surface) {
        // A queue of our own: SDL dispatches the display's default queue
        // whenever it pumps events, and need not see these objects.
        queue_ = wl_display_create_queue(display_);
        // The wrapper carries the new queue without moving SDL's own display proxy onto it. The
        // registry made through it inherits that queue, and so in turn do the shm object, the pool
        // and the buffers.
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
        registry_ = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        // Waits until the compositor has listed its globals, so that Global has had its chance to
        // set shm_ before Usable is asked.
        wl_display_roundtrip_queue(display_, queue_);
    }
    ~WaylandTarget() override {
        DropBuffers();
        if (shm_ != nullptr) {
            wl_shm_destroy(shm_);
        }
        wl_registry_destroy(registry_);
        // Last, because the proxies attached to a queue have to be gone before the queue is.
        wl_event_queue_destroy(queue_);
    }
    // The listeners hold the address of this object and of its buffers, so it has to stay where it
    // was built.
    WaylandTarget(const WaylandTarget&) = delete;
    WaylandTarget& operator=(const WaylandTarget&) = delete;

    bool Usable() const { return shm_ != nullptr; }

    Pixels Begin() override {
        // Runs Released for events already read from the socket, without reading or blocking
        // itself. This is where a buffer the compositor has let go becomes free again.
        wl_display_dispatch_queue_pending(display_, queue_);
        int w = 0;
        int h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        if (w != width_ || h != height_) {
            DropBuffers();
            if (!MakeBuffers(w, h)) {
                return Pixels::Lost;
            }
        }
        Buffer* next = Free();
        if (next == nullptr) {
            return Pixels::Lost;
        }
        current_ = next;
        if (!next->painted) {
            return Pixels::Fresh;
        }
        CatchUp(*next);
        return Pixels::Kept;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

    Picture Open(const PixelRect& area, int dx, int dy) override {
        // With a width of 800, an area at (10, 20) and dx 5, dy 0 start at 20 * 3200 + 15 * 4 =
        // 64060 bytes.
        unsigned char* at = current_->pixels + static_cast<std::ptrdiff_t>(area.y + dy) * Pitch() +
                            static_cast<std::ptrdiff_t>(area.x + dx) * 4;
        return Picture(at, Pitch(), area, kXrgb);
    }
    void Close() override {}

    bool Show(const std::vector<PixelRect>& areas) override {
        // Without a commit the buffer does not become busy, so the next Begin can pick it again.
        if (areas.empty()) {
            return true;
        }
        wl_surface_attach(surface_, current_->buffer, 0, 0);
        for (const PixelRect& a : areas) {
            wl_surface_damage_buffer(surface_, a.x, a.y, a.w, a.h);
        }
        wl_surface_commit(surface_);
        current_->busy = true;
        current_->painted = true;
        current_->behind.clear();
        for (Buffer& other : buffers_) {
            if (&other != current_) {
                // Appended, not replaced: the other buffer may miss several frames in a row when
                // this one is released in time to be used again.
                other.behind.insert(other.behind.end(), areas.begin(), areas.end());
            }
        }
        shown_ = current_;
        // EAGAIN means the socket is full for now; the requests stay buffered for a later flush,
        // so the frame is not lost.
        return wl_display_flush(display_) >= 0 || errno == EAGAIN;
    }

private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t /*version*/) {
        auto* self = static_cast<WaylandTarget*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm_ == nullptr) {
            self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
    }
    static void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
    static void Released(void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }

    static constexpr wl_registry_listener kRegistryListener{Global, GlobalRemoved};
    static constexpr wl_buffer_listener kBufferListener{Released};

    int Pitch() const { return width_ * 4; }

    Buffer* Free() {
        for (Buffer& b : buffers_) {
            if (!b.busy) {
                return &b;
            }
        }
        return nullptr;
    }

    // Brings a buffer a frame behind up to the one last shown.
    void CatchUp(Buffer& buffer) {
        // Empty when the buffer is itself the one last shown, since Show cleared its list.
        // Overlapping areas are merely copied twice.
        for (const PixelRect& a : buffer.behind) {
            // Clipped so that the row copies stay inside both images.
            const PixelRect area = Intersect(a, {0, 0, width_, height_});
            for (int y = area.y; y < area.y + area.h; ++y) {
                const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * Pitch() + area.x * 4;
                std::memcpy(buffer.pixels + offset, shown_->pixels + offset, static_cast<std::size_t>(area.w) * 4);
            }
        }
        buffer.behind.clear();
    }

    bool MakeBuffers(int w, int h) {
        if (w <= 0 || h <= 0) {
            return false;
        }
        width_ = w;
        height_ = h;
        // At 1920x1080 the pitch is 7680 and one image takes 8294400 bytes; the pool holds two,
        // the second starting at that offset.
        const std::size_t bytes = static_cast<std::size_t>(Pitch()) * static_cast<std::size_t>(h);
        const int fd = memfd_create("kvelt-frame", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes * buffers_.size())) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            return false;
        }
        void* memory = mmap(nullptr, bytes * buffers_.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        wl_shm_pool* pool = memory != MAP_FAILED
                                ? wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes * buffers_.size()))
                                : nullptr;
        // The mapping keeps the memory alive, and the client library has duplicated the descriptor
        // for the request it sends.
        close(fd);
        if (pool == nullptr) {
            return false;
        }
        for (std::size_t i = 0; i < buffers_.size(); ++i) {
            Buffer& b = buffers_[i];
            b.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(bytes * i), w, h, Pitch(),
                                                 WL_SHM_FORMAT_XRGB8888);
            wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
            b.pixels = static_cast<unsigned char*>(memory) + bytes * i;
            b.bytes = bytes;
        }
        // The buffers keep the pool's memory in use on the compositor's side until they are
        // destroyed too.
        wl_shm_pool_destroy(pool);
        mapping_ = memory;
        mappingBytes_ = bytes * buffers_.size();
        return true;
    }

    void DropBuffers() {
        for (Buffer& b : buffers_) {
            if (b.buffer != nullptr) {
                wl_buffer_destroy(b.buffer);
            }
            b = Buffer{};
        }
        if (mapping_ != nullptr) {
            munmap(mapping_, mappingBytes_);
            mapping_ = nullptr;
        }
        current_ = shown_ = nullptr;
        // A size of zero makes the next Begin see any real window size as a change and build new
        // buffers.
        width_ = height_ = 0;
    }

    SDL_Window* window_;
    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::array<Buffer, 2> buffers_;
    void* mapping_ = nullptr;
    std::size_t mappingBytes_ = 0;
    Buffer* current_ = nullptr;
    Buffer* shown_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

std::unique_ptr<FrameTarget> WaylandBuffers(SDL_Window* window) {
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::Wayland) {
        return nullptr;
    }
    auto target = std::make_unique<WaylandTarget>(window, native.waylandDisplay, native.waylandSurface);
    return target->Usable() ? std::move(target) : nullptr;
}

#else

std::unique_ptr<FrameTarget> WaylandBuffers(SDL_Window*) { return nullptr; }

#endif

}  // namespace kvelt::sdl
