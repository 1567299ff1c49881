// WindowManager: what the desktop's window manager does with the window:
// full screen as it offers it, and the window's visibility (minimised,
// hidden, on a desktop that is not shown), none of which GLUT reports.
//
// The window's state is read, and its frames asked about, on a second X
// connection of our own. The frames belong to the window manager and can go
// between a walk and a request about them; the errors such a race brings
// stay on this connection, whose handler passes over them, instead of
// reaching GLUT's, whose handler ends the process. The connection selects
// property and structure events on the window, on the frames around it, on
// the root window and on the window manager's check window. Its queue is
// read without waiting, once a tick: a read of the socket, no request to the
// server unless an event says something changed.
#include "platform/Monitors.h"
#include "platform/Toolkit.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// ICCCM's WM_STATE value for a minimised window.
constexpr unsigned long iconicState = 3;
// _NET_WM_DESKTOP's value for a window shown on every desktop.
constexpr unsigned long allDesktops = 0xFFFFFFFF;

Display* own = nullptr;  // our connection; null when it could not be opened
Window root = None;
Window watched = None;       // the window whose state is read
std::vector<Window> frames;  // its ancestors below the root, as last walked
std::vector<MonitorArea> monitors;

struct Atoms {
    Atom wmState, netWmState, hidden, fullScreen, fullScreenMonitors, wmDesktop, currentDesktop,
        check, supported;
};
Atoms atoms{};

// the window's state, as last read
bool managed = false;  // a window manager has named the window's WM_STATE
bool iconic = false;
bool hidden = false;
bool unviewable = false;
bool unmapped = false;
bool fullScreenNamed = false;  // the window manager says it shows the window full screen
unsigned long windowDesktop = allDesktops;
unsigned long currentDesktop = allDesktops;

// The window manager: its live check window, if it follows the desktop
// conventions, and whether it offers full screen.
Window wmCheck = None;
bool wmGrants = false;
bool askWhenManaged = false;  // a window manager came: ask it once it has the window
bool everGranted = false;     // it has shown the window full screen

// Full screen asked for, and before the window's first map (see XMapWindow).
bool fullScreenWanted = false;
bool fullScreenAtMap = false;
bool mapPrepared = false;

// Laying the window out over its monitor, or mending a full screen laid out
// wrong, once a layout has settled: a window manager can pass through other
// layouts on its way.
constexpr std::int64_t layoutSettleMs = 500;  // a layout unchanged this long is the final one
constexpr int placeTries = 3;                 // a window manager that keeps moving it is let be
std::int64_t layoutCheckAtMs = 0;             // 0: no layout to look at
int placesLeft = placeTries;
int requestedX = 0, requestedY = 0;  // where the window was last asked to go
bool requested = false;

XErrorHandler earlierHandler = nullptr;

// A frame can go between our walk and a request about it. Errors on our own
// connection are such races, not the program's; Xlib's handler, which ends
// the process, is kept for GLUT's.
int ignoreOwnErrors(Display* display, XErrorEvent* event) {
    if (display == own)
        return 0;
    return earlierHandler ? earlierHandler(display, event) : 0;
}

// A 32-bit property as a list; empty when it is missing or of another type.
std::vector<unsigned long> property(Display* display, Window window, Atom name, Atom type) {
    std::vector<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        actualType == type && format == 32 && data) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

bool contains(const std::vector<unsigned long>& list, Atom atom) {
    return std::find(list.begin(), list.end(), atom) != list.end();
}

void internAtoms() {
    auto atom = [](const char* name) { return XInternAtom(own, name, False); };
    atoms = {atom("WM_STATE"),
             atom("_NET_WM_STATE"),
             atom("_NET_WM_STATE_HIDDEN"),
             atom("_NET_WM_STATE_FULLSCREEN"),
             atom("_NET_WM_FULLSCREEN_MONITORS"),
             atom("_NET_WM_DESKTOP"),
             atom("_NET_CURRENT_DESKTOP"),
             atom("_NET_SUPPORTING_WM_CHECK"),
             atom("_NET_SUPPORTED")};
}

// A window manager that follows the desktop conventions names a check window
// that names itself; one that has gone leaves a stale name behind, or the
// number of a window made since. The check window's end is selected before
// it is asked about, so that an end between the two is not missed.
Window liveCheckWindow() {
    std::vector<unsigned long> named = property(own, root, atoms.check, XA_WINDOW);
    if (named.empty() || named[0] == None)
        return None;
    Window check = named[0];
    if (check != wmCheck)
        XSelectInput(own, check, StructureNotifyMask);
    if (property(own, check, atoms.check, XA_WINDOW) != named) {
        XSelectInput(own, check, NoEventMask);
        return None;
    }
    return check;
}

bool wmOffers(const char* name) {
    return contains(property(own, root, atoms.supported, XA_ATOM), XInternAtom(own, name, False));
}

// A window manager is there while its check window lives, or, for one that
// names none (twm), while the window sits in its frame.
bool windowManagerThere() { return wmCheck != None || !frames.empty(); }

void sendToRoot(Atom type, long a, long b, long c, long d, long e) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = watched;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    XSendEvent(own, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

constexpr long fromApplication = 1;  // the source a request names

// Where there is more than one monitor, a window manager that offers it is
// told which one the full screen is for, as it may otherwise take the one
// the window's first place lies on.
void askFullScreenMonitor() {
    long index = windowMonitor().index;
    if (monitors.size() < 2 || index < 0 || !wmOffers("_NET_WM_FULLSCREEN_MONITORS"))
        return;
    sendToRoot(atoms.fullScreenMonitors, index, index, index, index, fromApplication);
}

// What a window manager that has the window already is asked.
void askForFullScreen() {
    constexpr long add = 1;
    sendToRoot(atoms.netWmState, add, static_cast<long>(atoms.fullScreen), 0, fromApplication, 0);
    askFullScreenMonitor();
}

void readWindowState() {
    std::vector<unsigned long> state = property(own, watched, atoms.wmState, atoms.wmState);
    managed = !state.empty();
    iconic = managed && state[0] == iconicState;
    std::vector<unsigned long> net = property(own, watched, atoms.netWmState, XA_ATOM);
    hidden = contains(net, atoms.hidden);
    fullScreenNamed = contains(net, atoms.fullScreen);
    std::vector<unsigned long> desktop = property(own, watched, atoms.wmDesktop, XA_CARDINAL);
    // Xlib widens the 32-bit items to longs, and all desktops' 0xFFFFFFFF
    // comes back with its sign carried into the upper bits.
    windowDesktop = desktop.empty() ? allDesktops : desktop[0] & allDesktops;
    std::vector<unsigned long> current = property(own, root, atoms.currentDesktop, XA_CARDINAL);
    currentDesktop = current.empty() ? allDesktops : current[0] & allDesktops;
}

// Mapped but not viewable: a frame above it is unmapped, as on a desktop
// that is not shown.
void readViewable() {
    XWindowAttributes attributes;
    bool known = XGetWindowAttributes(own, watched, &attributes);
    unviewable = known && attributes.map_state == IsUnviewable;
    unmapped = known && attributes.map_state == IsUnmapped;
}

// The frames a window manager puts around the window change when it takes
// the window over, so they are walked again at every reparenting.
void walkFrames() {
    for (Window frame : frames)
        XSelectInput(own, frame, NoEventMask);
    frames.clear();
    Window window = watched;
    for (;;) {
        Window top = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(own, window, &top, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == None || parent == top)
            break;
        XSelectInput(own, parent, StructureNotifyMask);
        frames.push_back(parent);
        window = parent;
    }
}

// The state a window manager left when it went names one nobody keeps
// any more, and a window manager that starts would act on it: a stale
// Iconic would minimise the window again. With nobody to show it, the
// window is shown and covers its monitor as with no window manager.
void forgetTheWindowManager() {
    XDeleteProperty(own, watched, atoms.wmState);
    XDeleteProperty(own, watched, atoms.netWmState);
    managed = iconic = hidden = fullScreenNamed = false;
    windowDesktop = allDesktops;
    readViewable();
    if (unmapped)
        XMapWindow(own, watched);
}

// Called when the check window or the frames may have changed: a window
// manager that came is asked for full screen, one that went is forgotten,
// and either way the layout is looked at again. Whether one was there is
// judged from before the frames were walked again.
void readWindowManager(std::int64_t now, bool wasThere) {
    Window check = liveCheckWindow();
    bool changed = check != wmCheck;
    if (changed) {
        if (wmCheck != None)
            XSelectInput(own, wmCheck, NoEventMask);
        wmCheck = check;
        wmGrants =
            check != None && wmOffers("_NET_WM_STATE") && wmOffers("_NET_WM_STATE_FULLSCREEN");
        askWhenManaged = wmGrants;
        everGranted = false;
    }
    bool isThere = windowManagerThere();
    if (wasThere && !isThere)
        forgetTheWindowManager();
    if (changed || wasThere != isThere) {
        placesLeft = placeTries;
        requested = false;
        layoutCheckAtMs = now + layoutSettleMs;
    }
}

// The window's client area on the root window.
bool clientArea(int& x, int& y, int& width, int& height) {
    XWindowAttributes attributes;
    Window child = None;
    if (!XGetWindowAttributes(own, watched, &attributes) ||
        !XTranslateCoordinates(own, watched, root, 0, 0, &x, &y, &child))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool exactly(const MonitorArea& m, int x, int y, int width, int height) {
    return x == m.x && y == m.y && width == m.width && height == m.height;
}

// Where nobody grants full screen, the program lays the window out itself,
// its client area exactly over its monitor, frame or not. A window manager
// that frames it puts its frame where the window is asked to go, so the
// frame goes as far off the monitor as the client area lies inside it.
// Window managers differ in what of the frame goes there (its border or
// what lies inside it), so a request that missed is put right by as much
// as it missed.
void coverMonitor(int x, int y) {
    const MonitorArea& monitor = windowMonitor();
    int toX = monitor.x, toY = monitor.y;
    Window child = None;
    int frameX = 0, frameY = 0;
    if (requested) {
        toX = requestedX + monitor.x - x;
        toY = requestedY + monitor.y - y;
    } else if (!frames.empty() &&
               XTranslateCoordinates(own, frames.back(), root, 0, 0, &frameX, &frameY, &child)) {
        toX -= x - frameX;
        toY -= y - frameY;
    }
    requestedX = toX;
    requestedY = toY;
    requested = true;
    XMoveResizeWindow(own, watched, toX, toY, static_cast<unsigned int>(monitor.width),
                      static_cast<unsigned int>(monitor.height));
}

// A window manager that grants full screen but lays the window out
// elsewhere is asked again. awesome, which keeps a window named full screen
// before its map below its bar, lays it out right when asked again. fluxbox,
// asked once it has framed the window (as a fluxbox that starts while the
// window is shown is), keeps the window below a title bar it no longer
// shows; nothing short of a minimise and restore has it lay the window out
// again, which is the later tries.
constexpr std::int64_t restorePatienceMs = 2000;  // for the window manager to minimise it
std::int64_t restoringSinceMs = 0;                // 0: no minimise of ours under way

void askAgainForFullScreen(std::int64_t now) {
    if (placesLeft == placeTries - 1) {
        constexpr long remove = 0, add = 1;
        long fullScreen = static_cast<long>(atoms.fullScreen);
        sendToRoot(atoms.netWmState, remove, fullScreen, 0, fromApplication, 0);
        sendToRoot(atoms.netWmState, add, fullScreen, 0, fromApplication, 0);
        return;
    }
    restoringSinceMs = now;
    XIconifyWindow(own, watched, DefaultScreen(own));
}

// Minimised by us to be laid out again: restored at once.
void restoreIfMinimisedByUs(std::int64_t now) {
    if (restoringSinceMs == 0)
        return;
    if (now - restoringSinceMs > restorePatienceMs) {
        restoringSinceMs = 0;
    } else if (iconic) {
        restoringSinceMs = 0;
        XMapWindow(own, watched);
    }
}

// Looked at once the layout has settled: a full screen granted names the
// monitor the window manager chose; anything else that does not cover the
// window's monitor exactly is laid out again.
void lookAtLayout(std::int64_t now) {
    if (layoutCheckAtMs == 0 || now < layoutCheckAtMs)
        return;
    layoutCheckAtMs = 0;
    if (unmapped || unviewable || (windowManagerThere() && (iconic || hidden)))
        return;
    int x = 0, y = 0, width = 0, height = 0;
    if (!clientArea(x, y, width, height))
        return;
    everGranted = everGranted || (wmGrants && fullScreenNamed);
    // Taken out of full screen by the window manager that granted it, or
    // by the user through it, the window stays as they left it.
    if (wmGrants && !fullScreenNamed && everGranted)
        return;
    if (wmGrants && fullScreenNamed) {
        const MonitorArea& granted = monitorMostCovering(monitors, x, y, width, height);
        if (exactly(granted, x, y, width, height))
            windowMonitor() = granted;
        else if (placesLeft-- > 0)
            askAgainForFullScreen(now);
        return;
    }
    if (exactly(windowMonitor(), x, y, width, height) || placesLeft <= 0)
        return;
    placesLeft--;
    coverMonitor(x, y);
}

// The window is unmapped yet: laid over the pointer's monitor, and named
// full screen there where a window manager offers it, so that it takes the
// window over full screen from the start.
void prepareFirstMap(Display* display, Window window) {
    if (!ownConnection(DisplayString(display)))
        return;
    root = DefaultRootWindow(own);
    internAtoms();
    monitors = monitorsOf(own);
    windowMonitor() = pointerMonitor(own);
    const MonitorArea& m = windowMonitor();
    XMoveResizeWindow(display, window, m.x, m.y, static_cast<unsigned int>(m.width),
                      static_cast<unsigned int>(m.height));
    if (XSizeHints* hints = XAllocSizeHints()) {
        long supplied = 0;
        if (!XGetWMNormalHints(display, window, hints, &supplied))
            hints->flags = 0;
        hints->flags |= USPosition | USSize;
        hints->x = m.x;
        hints->y = m.y;
        hints->width = m.width;
        hints->height = m.height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    Window check = liveCheckWindow();
    if (check != None && wmOffers("_NET_WM_STATE") && wmOffers("_NET_WM_STATE_FULLSCREEN")) {
        XChangeProperty(display, window, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&atoms.fullScreen), 1);
        long index = m.index;
        long indices[4] = {index, index, index, index};
        if (monitors.size() > 1 && index >= 0)
            XChangeProperty(display, window, atoms.fullScreenMonitors, XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(indices), 4);
    }
    if (check != None)
        XSelectInput(own, check, NoEventMask);
    mapPrepared = true;
}

}  // namespace

Display* ownConnection(const char* displayName) {
    static bool tried = false;
    if (tried)
        return own;
    tried = true;
    own = XOpenDisplay(displayName);
    if (own)
        earlierHandler = XSetErrorHandler(ignoreOwnErrors);
    return own;
}

// GLUT maps a window as it creates it and waits until it is shown, with no
// way to name its state first: a state named after the map reaches the
// window manager while it takes the window over, or once it has framed it,
// and some then keep a frame or a place made for the window as it was. So
// the program's own map request, the first once full screen is wanted, is
// taken here on its way to Xlib, and the window named before it goes.
extern "C" int XMapWindow(Display* display, Window window) {
    using MapWindow = int (*)(Display*, Window);
    static MapWindow xlibMap = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
    if (fullScreenAtMap && display != own) {
        fullScreenAtMap = false;
        prepareFirstMap(display, window);
    }
    return xlibMap ? xlibMap(display, window) : 0;
}

void toolkitFullScreen() {
    fullScreenWanted = true;
    fullScreenAtMap = true;
}

void toolkitWatchWindow() {
    Display* glut = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!glut || window == None || !ownConnection(DisplayString(glut)))
        return;
    fullScreenAtMap = false;
    watched = window;
    root = DefaultRootWindow(own);
    internAtoms();
    if (monitors.empty())
        monitors = monitorsOf(own);
    if (windowMonitor().width == 0)
        windowMonitor() = pointerMonitor(own);
    XSelectInput(own, watched, PropertyChangeMask | StructureNotifyMask);
    XSelectInput(own, root, PropertyChangeMask | StructureNotifyMask);
    walkFrames();
    std::int64_t now = toolkitClockMs();
    readWindowManager(now, false);
    // Named before the map, the state has reached the window manager; a
    // window mapped before it was named is asked now.
    askWhenManaged = fullScreenWanted && wmGrants && !mapPrepared;
    if (fullScreenWanted && wmGrants && mapPrepared)
        askFullScreenMonitor();
    readWindowState();
    readViewable();
    // The window manager may have laid the window out before the watch
    // began, and then no event will come to say so.
    layoutCheckAtMs = now + layoutSettleMs;
    XFlush(own);
}

namespace {
struct Changes {
    bool state = false, windowManager = false, maps = false, frames = false, layout = false,
         monitors = false;
};

void noteEvent(const XEvent& event, Changes& changes) {
    switch (event.type) {
    case PropertyNotify: {
        Atom atom = event.xproperty.atom;
        if (event.xproperty.window == root) {
            changes.state = changes.state || atom == atoms.currentDesktop;
            changes.windowManager =
                changes.windowManager || atom == atoms.check || atom == atoms.supported;
        } else {
            changes.state = changes.state || atom == atoms.wmState || atom == atoms.netWmState ||
                            atom == atoms.wmDesktop;
        }
        break;
    }
    case MapNotify:
    case UnmapNotify: changes.maps = true; break;
    case ReparentNotify: changes.frames = true; break;
    case ConfigureNotify:
        (event.xconfigure.window == root ? changes.monitors : changes.layout) = true;
        break;
    case DestroyNotify:
        changes.windowManager = changes.windowManager || event.xdestroywindow.window == wmCheck;
        break;
    default: break;
    }
}
}  // namespace

void toolkitTendWindow() {
    if (!own || watched == None)
        return;
    // The events only say what to read again; what they name is read once,
    // after the queue is empty, however many came.
    Changes changes;
    while (XPending(own) > 0) {
        XEvent event;
        XNextEvent(own, &event);
        noteEvent(event, changes);
    }
    std::int64_t now = toolkitClockMs();
    bool wasThere = windowManagerThere();
    if (changes.frames)
        walkFrames();
    int x = 0, y = 0, width = 0, height = 0;
    if (changes.monitors && (monitors = monitorsOf(own), clientArea(x, y, width, height)))
        windowMonitor() = monitorMostCovering(monitors, x, y, width, height);
    if (changes.frames || changes.windowManager)
        readWindowManager(now, wasThere);
    if (changes.state)
        readWindowState();
    if (changes.frames || changes.maps || changes.windowManager)
        readViewable();
    restoreIfMinimisedByUs(now);
    if (changes.layout || changes.frames || changes.state || changes.maps || changes.monitors ||
        changes.windowManager)
        layoutCheckAtMs = now + layoutSettleMs;
    if (fullScreenWanted) {
        // Managed: named in WM_STATE, or at least framed.
        if (askWhenManaged && (managed || !frames.empty()) && windowManagerThere()) {
            askWhenManaged = false;
            askForFullScreen();
        }
        lookAtLayout(now);
        XFlush(own);
    }
}

bool toolkitWindowVisible() {
    if (!own || watched == None)
        return true;
    bool otherDesktop = windowDesktop != allDesktops && currentDesktop != allDesktops &&
                        windowDesktop != currentDesktop;
    // What a window manager says counts only while it is there to say it.
    bool hiddenByWindowManager = windowManagerThere() && (iconic || hidden || otherDesktop);
    return !hiddenByWindowManager && !unviewable;
}
