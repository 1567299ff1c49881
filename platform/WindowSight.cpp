// WindowSight: full screen as the desktop offers it, and the window manager's
// word on whether anyone can see the window.
//
// GLUT reads every event on its X connection and drops those it has no use
// for, property changes and the maps of other windows among them, before any
// callback of ours runs. So the word is read on a second connection of our
// own, which selects those events on the window and on the frames around it.
// Its queue is read without waiting, once a tick: a read of the socket, no
// request to the server unless an event says something changed.
#include "platform/Toolkit.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// ICCCM's WM_STATE value for a minimised window.
constexpr unsigned long iconicState = 3;

Display* own = nullptr;      // our connection; null when it could not be opened
Window watched = None;       // the window whose word is read
std::vector<Window> frames;  // its ancestors below the root, as last walked
Atom wmState = None;
Atom netWmState = None;
Atom netWmStateHidden = None;
Atom netWmStateFullScreen = None;
// the word, as last read
bool iconic = false;
bool hidden = false;
bool unviewable = false;
bool fullScreenNamed = false;  // the window manager says it shows the window full screen

// Mending a full screen laid out wrong (see layOutAgainIfCut).
constexpr std::int64_t layoutSettleMs = 500;   // a layout unchanged this long is the final one
constexpr std::int64_t mendPatienceMs = 2000;  // for the window manager to minimise it
int mendsLeft = 2;                             // a window manager that keeps cutting is let be
std::int64_t layoutCheckAtMs = 0;              // 0: no layout to look at
std::int64_t mendingSinceMs = 0;               // 0: not mending

XErrorHandler earlierHandler = nullptr;

// A frame can go between our walk and a request about it. Errors on our own
// connection are such races, not the program's; Xlib's handler, which ends
// the process, is kept for GLUT's.
int ignoreOwnErrors(Display* display, XErrorEvent* event) {
    if (display == own)
        return 0;
    return earlierHandler ? earlierHandler(display, event) : 0;
}

Display* ownConnection() {
    static bool tried = false;
    if (tried)
        return own;
    tried = true;
    Display* glut = glXGetCurrentDisplay();
    if (!glut)
        return nullptr;
    own = XOpenDisplay(DisplayString(glut));
    if (own)
        earlierHandler = XSetErrorHandler(ignoreOwnErrors);
    return own;
}

// A 32-bit property as a list; empty when it is missing or of another type.
std::vector<unsigned long> property(Window window, Atom name, Atom type) {
    std::vector<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(own, window, name, 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        actualType == type && format == 32 && data) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// A window manager that follows the desktop conventions names a check
// window that names itself; one that has gone leaves a stale name behind.
bool windowManagerOffersFullScreen() {
    Window root = DefaultRootWindow(own);
    Atom check = XInternAtom(own, "_NET_SUPPORTING_WM_CHECK", False);
    std::vector<unsigned long> named = property(root, check, XA_WINDOW);
    if (named.empty() || property(named[0], check, XA_WINDOW) != named)
        return false;
    std::vector<unsigned long> supported =
        property(root, XInternAtom(own, "_NET_SUPPORTED", False), XA_ATOM);
    auto offers = [&](const char* name) {
        Atom atom = XInternAtom(own, name, False);
        return std::find(supported.begin(), supported.end(), atom) != supported.end();
    };
    return offers("_NET_WM_STATE") && offers("_NET_WM_STATE_FULLSCREEN");
}

void readIconic() {
    std::vector<unsigned long> state = property(watched, wmState, wmState);
    iconic = !state.empty() && state[0] == iconicState;
}

void readHidden() {
    std::vector<unsigned long> state = property(watched, netWmState, XA_ATOM);
    hidden = std::find(state.begin(), state.end(), netWmStateHidden) != state.end();
    fullScreenNamed = std::find(state.begin(), state.end(), netWmStateFullScreen) != state.end();
}

// Whether the window reaches past the frame the window manager put it in, so
// that its frame cuts part of it off.
bool cutByFrame() {
    if (frames.empty())
        return false;
    Window top = frames.back();
    XWindowAttributes window, frame;
    int x = 0, y = 0;
    Window child = None;
    if (!XGetWindowAttributes(own, watched, &window) || !XGetWindowAttributes(own, top, &frame) ||
        !XTranslateCoordinates(own, watched, top, 0, 0, &x, &y, &child))
        return false;
    return x < 0 || y < 0 || x + window.width > frame.width || y + window.height > frame.height;
}

// Now and then fluxbox takes the window to full screen with its frame at the
// screen's size but the window still below the title bar it no longer
// shows, its bottom rows cut off. A minimise and restore has it lay the
// window out again, right; nothing short of that does. Looked at once the
// layout has settled, since a window manager can pass through such a layout
// on its way.
void layOutAgainIfCut(std::int64_t now) {
    if (mendingSinceMs != 0 && now - mendingSinceMs > mendPatienceMs)
        mendingSinceMs = 0;
    if (layoutCheckAtMs == 0 || now < layoutCheckAtMs)
        return;
    layoutCheckAtMs = 0;
    if (mendingSinceMs != 0 || mendsLeft <= 0 || !fullScreenNamed || iconic || !cutByFrame())
        return;
    mendsLeft--;
    mendingSinceMs = now;
    XIconifyWindow(own, watched, DefaultScreen(own));
    XFlush(own);
}

// Mapped but not viewable: a frame above it is unmapped, as on a desktop
// that is not shown.
void readViewable() {
    XWindowAttributes attributes;
    unviewable =
        XGetWindowAttributes(own, watched, &attributes) && attributes.map_state == IsUnviewable;
}

// The frames a window manager puts around the window change when it takes
// the window over, so they are walked again at every reparenting.
void walkFrames() {
    for (Window frame : frames)
        XSelectInput(own, frame, NoEventMask);
    frames.clear();
    Window window = watched;
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(own, window, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == None || parent == root)
            break;
        XSelectInput(own, parent, StructureNotifyMask);
        frames.push_back(parent);
        window = parent;
    }
}

}  // namespace

// GLUT maps the window as it creates it, and a window manager then takes it
// over while we go on. Which of our words it reads depends on when: the
// state the window names while it is taken over, or a request once it has
// been. Both are given, the state at once, and both add full screen, so the
// second is no change. GLUT's own request toggles instead, which would take
// the window back out of full screen once the state has been read. Note:
// fluxbox, asked only once it has framed the window, now and then keeps the
// frame's title bar.
void toolkitFullScreen() {
    Display* glut = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!glut || window == None)
        return;
    Atom state = XInternAtom(glut, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(glut, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(glut, window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    XFlush(glut);
    if (!ownConnection()) {
        glutFullScreen();
        return;
    }
    if (windowManagerOffersFullScreen()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // add
        event.xclient.data.l[1] = static_cast<long>(fullScreen);
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(glut, DefaultRootWindow(glut), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(glut);
        return;
    }
    // With no window manager there is no frame, and the window's place is
    // the screen's own. GLUT's answer for this case moves the window back by
    // the position it was created at, off the screen's top-left corner.
    Screen* screen = DefaultScreenOfDisplay(glut);
    XMoveResizeWindow(glut, window, 0, 0, static_cast<unsigned int>(WidthOfScreen(screen)),
                      static_cast<unsigned int>(HeightOfScreen(screen)));
    XFlush(glut);
}

void toolkitWatchSight() {
    GLXDrawable window = glXGetCurrentDrawable();
    if (!ownConnection() || window == None)
        return;
    watched = window;
    wmState = XInternAtom(own, "WM_STATE", False);
    netWmState = XInternAtom(own, "_NET_WM_STATE", False);
    netWmStateHidden = XInternAtom(own, "_NET_WM_STATE_HIDDEN", False);
    netWmStateFullScreen = XInternAtom(own, "_NET_WM_STATE_FULLSCREEN", False);
    XSelectInput(own, watched, PropertyChangeMask | StructureNotifyMask);
    walkFrames();
    // The window manager may have laid the window out before the watch
    // began, and then no event will come to say so.
    layoutCheckAtMs = toolkitClockMs() + layoutSettleMs;
    readIconic();
    readHidden();
    readViewable();
    XFlush(own);
}

bool toolkitOutOfSight() {
    if (!own || watched == None)
        return false;
    // The events only say what to read again; what they name is read once,
    // after the queue is empty, however many came.
    bool stateChanged = false, netStateChanged = false, mapsChanged = false, framesChanged = false,
         layoutChanged = false;
    while (XPending(own) > 0) {
        XEvent event;
        XNextEvent(own, &event);
        switch (event.type) {
        case PropertyNotify:
            stateChanged = stateChanged || event.xproperty.atom == wmState;
            netStateChanged = netStateChanged || event.xproperty.atom == netWmState;
            break;
        case MapNotify:
        case UnmapNotify: mapsChanged = true; break;
        case ReparentNotify: framesChanged = true; break;
        case ConfigureNotify: layoutChanged = true; break;
        default: break;
        }
    }
    if (framesChanged)
        walkFrames();
    if (stateChanged)
        readIconic();
    if (netStateChanged)
        readHidden();
    if (framesChanged || mapsChanged)
        readViewable();
    std::int64_t now = toolkitClockMs();
    if (layoutChanged || framesChanged || netStateChanged)
        layoutCheckAtMs = now + layoutSettleMs;
    // Minimised by us to be laid out again: restored at once.
    if (mendingSinceMs != 0 && iconic) {
        mendingSinceMs = 0;
        XMapWindow(own, watched);
        XFlush(own);
    }
    layOutAgainIfCut(now);
    return iconic || hidden || unviewable;
}
