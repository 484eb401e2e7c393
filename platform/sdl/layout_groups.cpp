// SPDX-License-Identifier: MIT
// Layout-group switches on X11, passed on to SDL as a new key map.
#include "platform/sdl/layout_groups.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace kvelt::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

LayoutGroups::LayoutGroups(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(info.info.x11.display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        return;
    }
    // Only switches of the group: the key map's own changes reach SDL as
    // MappingNotify already.
    if (!XkbSelectEventDetails(info.info.x11.display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                               XkbGroupStateMask)) {
        return;
    }
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    xkbEventType_ = eventBase;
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

#endif

}  // namespace kvelt::sdl
