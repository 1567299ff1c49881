// XlibHooks: the Xlib functions the program defines itself, which the
// dynamic linker prefers to Xlib's for every caller in the process, GLUT
// among them. Each one calls Xlib's own and adds only what GLUT cannot be
// asked for:
//
// XOpenDisplay   the first connection opened that is not the platform's
//                own is the toolkit's (glutInit's `-display` or DISPLAY);
//                every other X request of the program goes to it or to a
//                connection on its name, so none reaches another display.
// XNextEvent     GLUT takes every event through it and calls the key,
//                button and motion callbacks while it handles the event it
//                took last: the event is seen (keys, modifiers, buttons
//                held, the window's real size) just before GLUT handles it.
// XGetEventData  the same for XInput2's pointer events, whose button mask
//                GLUT reads in the processor's byte order.
// XMapWindow     GLUT maps its window as it creates it, with no way to name
//                its state first; the first map, once full screen is wanted,
//                is prepared here on its way out.
#include "platform/XConnection.h"

#include <dlfcn.h>

namespace {
Display* toolkitConnection = nullptr;

template <typename Function> Function xlib(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

Bool anyEvent(Display*, XEvent*, XPointer) { return True; }
}  // namespace

bool openingOwnConnection = false;

Display* toolkitDisplay() { return toolkitConnection; }

extern "C" Display* XOpenDisplay(const char* name) {
    using OpenDisplay = Display* (*)(const char*);
    static OpenDisplay open = xlib<OpenDisplay>("XOpenDisplay");
    Display* display = open ? open(name) : nullptr;
    if (display && !toolkitConnection && !openingOwnConnection)
        toolkitConnection = display;
    return display;
}

// XIfEvent with a predicate that takes anything is XNextEvent: it flushes,
// blocks until an event is there, and removes the first one. The watch's
// own connection reads through here too; only the toolkit's events are
// noted.
extern "C" int XNextEvent(Display* display, XEvent* event) {
    int result = XIfEvent(display, event, anyEvent, nullptr);
    if (display == toolkitConnection) {
        keysNoteEvent(*event);
        watchNoteEvent(*event);
    }
    return result;
}

extern "C" Bool XGetEventData(Display* display, XGenericEventCookie* cookie) {
    using GetEventData = Bool (*)(Display*, XGenericEventCookie*);
    static GetEventData get = xlib<GetEventData>("XGetEventData");
    Bool fetched = get ? get(display, cookie) : False;
    if (fetched && display == toolkitConnection)
        keysNoteEventData(*cookie);
    return fetched;
}

extern "C" int XMapWindow(Display* display, Window window) {
    using MapWindow = int (*)(Display*, Window);
    static MapWindow map = xlib<MapWindow>("XMapWindow");
    watchBeforeMap(display, window);
    return map ? map(display, window) : 0;
}
