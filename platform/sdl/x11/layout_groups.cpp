// SPDX-License-Identifier: MIT
// Layout-group switches on X11, passed on to SDL as a new key map.
#include "platform/sdl/x11/layout_groups.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl/native_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

LayoutGroups::LayoutGroups(SDL_Window* window) {
    const NativeWindow native = NativeWindowOf(window);
    if (native.system != NativeWindow::System::X11) {
        return;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(native.x11Display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        return;
    }
    // Only switches of the group: the key map's own changes reach SDL as
    // MappingNotify already.
    if (!XkbSelectEventDetails(native.x11Display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                               XkbGroupStateMask)) {
        return;
    }
    display_ = native.x11Display;
    window_ = native.x11Window;
    xkbEventType_ = eventBase;
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success) {
        group_ = state.group;
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void LayoutGroups::OnSystemEvent(const SDL_Event& event) {
    if (xkbEventType_ < 0 || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != xkbEventType_) {
        return;
    }
    const auto& xkb = reinterpret_cast<const XkbEvent&>(x);
    if (xkb.any.xkb_type != XkbStateNotify || (xkb.state.changed & XkbGroupStateMask) == 0) {
        return;
    }
    group_ = xkb.state.group;
    Announce();
}

void LayoutGroups::CatchUp() {
    XkbStateRec state{};
    if (xkbEventType_ < 0 || XkbGetState(display_, XkbUseCoreKbd, &state) != Success || state.group == group_) {
        return;
    }
    group_ = state.group;
    Announce();
}

void LayoutGroups::Announce() {
    // SDL reads the key map, for the group in effect then, when it sees
    // that the mapping changed. A notice sent to our own window reaches
    // only this program; SDL takes it for the server's, which carries no
    // window either.
    int firstKeycode = 0;
    int lastKeycode = 0;
    XDisplayKeycodes(display_, &firstKeycode, &lastKeycode);
    XEvent notice{};
    notice.xmapping.type = MappingNotify;
    notice.xmapping.window = 0;
    notice.xmapping.request = MappingKeyboard;
    notice.xmapping.first_keycode = firstKeycode;
    notice.xmapping.count = lastKeycode - firstKeycode + 1;
    XSendEvent(display_, window_, False, NoEventMask, &notice);
    XFlush(display_);
}

#else

LayoutGroups::LayoutGroups(SDL_Window*) {}

void LayoutGroups::OnSystemEvent(const SDL_Event&) {}

void LayoutGroups::CatchUp() {}

#endif

}  // namespace kvelt::sdl
