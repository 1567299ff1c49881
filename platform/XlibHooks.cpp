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
//                its class or its state first; both are named here, on the
//                map's way out.
// XPeekIfEvent   GLUT then waits for the window's MapNotify, without end; a
//                window manager that took the map request and never acted
//                on it would leave the program waiting, unseen, for ever.
//                The wait is the same, but a silence in it lets the watch
//                ask for the map again.
#include "platform/XConnection.h"

#include <dlfcn.h>
#include <poll.h>

#include <chrono>

namespace {
Display* toolkitConnection = nullptr;

template <typename Function> Function xlib(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

Bool anyEvent(Display*, XEvent*, XPointer) { return True; }

// A silence this long while the toolkit waits for an event lets the watch
// look at what it is waiting for.
constexpr int silenceMs = 2000;

// The caller's predicate and the first queued event it takes, looked for
// through XCheckIfEvent with a predicate that never removes anything.
struct Peek {
    Bool (*wanted)(Display*, XEvent*, XPointer);
    XPointer argument;
    XEvent* found;
    bool seen;
};

Bool notePeek(Display* display, XEvent* event, XPointer peekPointer) {
    Peek& peek = *reinterpret_cast<Peek*>(peekPointer);
    if (!peek.seen && peek.wanted(display, event, peek.argument)) {
        *peek.found = *event;
        peek.seen = true;
    }
    return False;
}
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

// As Xlib's: blocks until an event `wanted` takes is queued, and copies it
// out, leaving it queued. XCheckIfEvent shows `wanted` every queued event,
// reads what the connection has, and flushes; nothing is then left unread
// but what has yet to come, which the poll waits for.
extern "C" int XPeekIfEvent(Display* display, XEvent* event,
                            Bool (*wanted)(Display*, XEvent*, XPointer), XPointer argument) {
    using PeekIfEvent = int (*)(Display*, XEvent*, Bool (*)(Display*, XEvent*, XPointer), XPointer);
    static PeekIfEvent peekIfEvent = xlib<PeekIfEvent>("XPeekIfEvent");
    if (display != toolkitConnection)
        return peekIfEvent ? peekIfEvent(display, event, wanted, argument) : 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point silentUntil = Clock::now() + std::chrono::milliseconds(silenceMs);
    for (;;) {
        Peek peek{wanted, argument, event, false};
        XEvent unused;
        XCheckIfEvent(display, &unused, notePeek, reinterpret_cast<XPointer>(&peek));
        if (peek.seen)
            return 1;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(silentUntil - Clock::now());
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (left.count() <= 0 || poll(&connection, 1, static_cast<int>(left.count())) == 0) {
            watchSilence(display);
            silentUntil = Clock::now() + std::chrono::milliseconds(silenceMs);
        }
    }
}

extern "C" int XMapWindow(Display* display, Window window) {
    using MapWindow = int (*)(Display*, Window);
    static MapWindow map = xlib<MapWindow>("XMapWindow");
    if (display == toolkitConnection)
        classBeforeMap(display, window);
    watchBeforeMap(display, window);
    return map ? map(display, window) : 0;
}
