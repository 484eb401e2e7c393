// SPDX-License-Identifier: MIT
// Stands in front of libxkbcommon's xkb_keymap_key_get_syms_by_level for
// SDL's Wayland keyboard code, which the game cannot change.
//
// SDL starts a keyboard with no layout known (XKB_LAYOUT_INVALID) and
// learns one only from the compositor's first modifiers event. A seat's
// keyboard that comes back (a Bluetooth keyboard waking, a KVM switch, a
// virtual keyboard) can deliver its first key before that event; for a
// keymap without layout names SDL then looks the key's symbol up with the
// invalid layout, and libxkbcommon folds that negative index into one
// past the key's last layout and reads beyond its layout array: the game
// dies by SIGSEGV at the first key. SDL 2.26, 2.32 and SDL 3 (under
// sdl2-compat) all do this.
//
// All three link libxkbcommon directly, so their calls resolve through
// the global scope, where this executable comes first: the build exports
// this definition (app/CMakeLists.txt). A layout that no keymap can have
// (one that is negative as libxkbcommon's signed arithmetic sees it) is
// read as the first layout, which is what an xkb state with no group set
// uses; every other call goes through unchanged.
#include <dlfcn.h>

#include <cstdint>

struct xkb_keymap;

namespace {

using GetSymsByLevel = int (*)(xkb_keymap*, std::uint32_t, std::uint32_t, std::uint32_t, const std::uint32_t**);

constexpr const char* kName = "xkb_keymap_key_get_syms_by_level";

// RTLD_NEXT searches only what the program loaded at its start. sdl2-compat
// loads SDL 3 with dlopen, and libxkbcommon with it, out of that scope:
// there RTLD_NEXT finds nothing, and every look-up would come back empty
// (SDL 3 then names no key of a keyboard whose keymap has no layout names,
// a virtual one's). The library the caller has already loaded is asked by
// name instead.
GetSymsByLevel Library() {
    static const GetSymsByLevel real = [] {
        void* found = ::dlsym(RTLD_NEXT, kName);
        if (found == nullptr) {
            if (void* library = ::dlopen("libxkbcommon.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
                found = ::dlsym(library, kName);
            }
        }
        return reinterpret_cast<GetSymsByLevel>(found);
    }();
    return real;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int xkb_keymap_key_get_syms_by_level(
    xkb_keymap* keymap, std::uint32_t key, std::uint32_t layout, std::uint32_t level, const std::uint32_t** syms) {
    const GetSymsByLevel real = Library();
    if (real == nullptr) {
        // Only a library that has libxkbcommon loaded calls this.
        *syms = nullptr;
        return 0;
    }
    if (static_cast<std::int32_t>(layout) < 0) {
        layout = 0;
    }
    return real(keymap, key, layout, level, syms);
}
