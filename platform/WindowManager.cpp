// WindowManager: what the desktop's window manager does with the window:
// full screen as it offers it, and the window's visibility (minimised,
// hidden, on a desktop that is not shown, moved off every monitor), none of
// which GLUT reports. The X side of the watch: it reads the server into the
// record of platform/WindowWatch.h, asks that file's decision what to do,
// and does it.
//
// The window's state is read, and its frames asked about, on a second X
// connection of our own, opened on the toolkit's display. The frames belong
// to the window manager and can go between a walk and a request about them;
// the errors such a race brings stay on this connection, whose handler
// passes over them, instead of reaching GLUT's, whose handler ends the
// process. Its queue is read without waiting, once a tick: a read of the
// socket, no request to the server unless an event says something changed.
//
// Where that connection cannot be had (the server has no client slot to
// spare), the toolkit's own full screen stands in, on the window laid over
// its monitor before its map; nothing is watched then.
#include "platform/Monitors.h"
#include "platform/Toolkit.h"
#include "platform/WindowWatch.h"
#include "platform/XConnection.h"

#include <GL/glx.h>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// ICCCM's WM_STATE values.
constexpr unsigned long withdrawnState = 0;
constexpr unsigned long iconicState = 3;

struct Atoms {
    Atom wmState, netWmState, hidden, fullScreen, fullScreenMonitors, wmDesktop, currentDesktop,
        desktopCount, check, supported;
};

// Everything the watch keeps: the X handles, and the record the decision
// reads and returns.
struct Watch {
    Display* own = nullptr;  // our connection; null when it could not be opened
    bool ownTried = false;
    Window root = None;
    Window watched = None;       // the window whose state is read
    Window check = None;         // the window manager's live check window
    std::vector<Window> frames;  // the window's ancestors below the root, as last walked
    Atoms atoms{};
    bool atomsKnown = false;
    bool fullScreenAtMap = false;  // the toolkit's next map is the window's first
    Window mapAwaited = None;      // the toolkit's window, mapped and not yet shown
    bool withdrawn = false;        // unmapped with no manager keeping it, since the last map
    WindowRecord record;
    bool visible = true;
};
Watch watch;

// The toolkit's window's size as the server last reported it, against the
// size a window manager's own report (a sent ConfigureNotify) may name.
struct ServerSize {
    Window window = None;
    int width = 0, height = 0;
};
ServerSize serverSize;

XErrorHandler earlierHandler = nullptr;

// A frame can go between our walk and a request about it. Errors on our own
// connection are such races, not the program's; Xlib's handler, which ends
// the process, is kept for GLUT's.
int ignoreOwnErrors(Display* display, XErrorEvent* event) {
    if (display == watch.own)
        return 0;
    return earlierHandler ? earlierHandler(display, event) : 0;
}

void internAtoms(Display* display) {
    if (watch.atomsKnown)
        return;
    watch.atomsKnown = true;
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    watch.atoms = {atom("WM_STATE"),
                   atom("_NET_WM_STATE"),
                   atom("_NET_WM_STATE_HIDDEN"),
                   atom("_NET_WM_STATE_FULLSCREEN"),
                   atom("_NET_WM_FULLSCREEN_MONITORS"),
                   atom("_NET_WM_DESKTOP"),
                   atom("_NET_CURRENT_DESKTOP"),
                   atom("_NET_NUMBER_OF_DESKTOPS"),
                   atom("_NET_SUPPORTING_WM_CHECK"),
                   atom("_NET_SUPPORTED")};
}

// Our own connection, on the display the toolkit opened and never another;
// tried once, and only once that display is known.
Display* ownConnection() {
    Display* toolkit = toolkitDisplay();
    if (watch.ownTried || !toolkit)
        return watch.own;
    watch.ownTried = true;
    openingOwnConnection = true;
    watch.own = XOpenDisplay(DisplayString(toolkit));
    openingOwnConnection = false;
    if (!watch.own)
        return nullptr;
    earlierHandler = XSetErrorHandler(ignoreOwnErrors);
    watch.root = DefaultRootWindow(watch.own);
    internAtoms(watch.own);
    return watch.own;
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

// A number the root names; `absent` when it names none. Xlib widens the
// 32-bit items to longs, and all desktops' 0xFFFFFFFF comes back with its
// sign carried into the upper bits.
unsigned long cardinal(Window window, Atom name, unsigned long absent) {
    std::vector<unsigned long> value = property(watch.own, window, name, XA_CARDINAL);
    return value.empty() ? absent : value[0] & allDesktops;
}

// A window manager that follows the desktop conventions names a check window
// that names itself; one that has gone leaves a stale name behind, or the
// number of a window made since. The check window's end is selected before
// it is asked about, so that an end between the two is not missed.
Window liveCheckWindow() {
    std::vector<unsigned long> named =
        property(watch.own, watch.root, watch.atoms.check, XA_WINDOW);
    if (named.empty() || named[0] == None)
        return None;
    Window check = named[0];
    if (check != watch.check)
        XSelectInput(watch.own, check, StructureNotifyMask);
    if (property(watch.own, check, watch.atoms.check, XA_WINDOW) != named) {
        XSelectInput(watch.own, check, NoEventMask);
        return None;
    }
    return check;
}

// Whether the window manager offers full screen: both names in its list.
bool managerOffersFullScreen() {
    std::vector<unsigned long> offered =
        property(watch.own, watch.root, watch.atoms.supported, XA_ATOM);
    return contains(offered, watch.atoms.netWmState) && contains(offered, watch.atoms.fullScreen);
}

void sendToRoot(Display* display, Window window, Atom type, long a, long b, long c, long d,
                long e) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    event.xclient.data.l[3] = d;
    event.xclient.data.l[4] = e;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void sendToRoot(Atom type, long a, long b, long c, long d, long e) {
    sendToRoot(watch.own, watch.watched, type, a, b, c, d, e);
}

constexpr long fromApplication = 1;  // the source a request names
constexpr long removeState = 0, addState = 1;

// Where there is more than one monitor, a window manager that offers it is
// told which one the full screen is for, as it may otherwise take the one
// the window's first place lies on.
void askFullScreenMonitor() {
    long index = windowMonitor().index;
    if (watch.record.monitors.size() < 2 || index < 0 ||
        !contains(property(watch.own, watch.root, watch.atoms.supported, XA_ATOM),
                  watch.atoms.fullScreenMonitors))
        return;
    sendToRoot(watch.atoms.fullScreenMonitors, index, index, index, index, fromApplication);
}

void askFullScreen(bool removeFirst) {
    long fullScreen = static_cast<long>(watch.atoms.fullScreen);
    if (removeFirst)
        sendToRoot(watch.atoms.netWmState, removeState, fullScreen, 0, fromApplication, 0);
    sendToRoot(watch.atoms.netWmState, addState, fullScreen, 0, fromApplication, 0);
    askFullScreenMonitor();
}

// Full screen named on the window itself: read by a window manager as it
// takes the window over, at its first map or when it starts later.
void nameFullScreen(Display* display, Window window, const MonitorArea& m, size_t monitorCount) {
    XChangeProperty(display, window, watch.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&watch.atoms.fullScreen), 1);
    long index = m.index;
    long indices[4] = {index, index, index, index};
    if (monitorCount > 1 && index >= 0)
        XChangeProperty(display, window, watch.atoms.fullScreenMonitors, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(indices), 4);
}

// The frames a window manager puts around the window change when it takes
// the window over, so they are walked again at every reparenting.
void walkFrames() {
    for (Window frame : watch.frames)
        XSelectInput(watch.own, frame, NoEventMask);
    watch.frames.clear();
    Window window = watch.watched;
    for (;;) {
        Window top = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(watch.own, window, &top, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == None || parent == top)
            break;
        XSelectInput(watch.own, parent, StructureNotifyMask);
        watch.frames.push_back(parent);
        window = parent;
    }
}

// A window manager is there while its check window lives, or, for one that
// names none (twm), while the window sits in its frame.
void readWindowManager() {
    Window check = liveCheckWindow();
    if (check != watch.check && watch.check != None)
        XSelectInput(watch.own, watch.check, NoEventMask);
    watch.check = check;
    WindowRecord& r = watch.record;
    r.managerThere = check != None || !watch.frames.empty();
    r.managerGrants = check != None && managerOffersFullScreen();
}

void readWindowState() {
    WindowRecord& r = watch.record;
    const Atoms& atoms = watch.atoms;
    std::vector<unsigned long> state =
        property(watch.own, watch.watched, atoms.wmState, atoms.wmState);
    bool named = !state.empty() && state[0] != withdrawnState;
    r.managed = named || !watch.frames.empty();
    r.iconic = named && state[0] == iconicState;
    std::vector<unsigned long> net = property(watch.own, watch.watched, atoms.netWmState, XA_ATOM);
    r.hidden = contains(net, atoms.hidden);
    r.fullScreenNamed = contains(net, atoms.fullScreen);
    r.windowDesktop = cardinal(watch.watched, atoms.wmDesktop, allDesktops);
    r.currentDesktop = cardinal(watch.root, atoms.currentDesktop, allDesktops);
    r.desktopCount = cardinal(watch.root, atoms.desktopCount, 0);
}

// Mapped but not viewable: a frame above it is unmapped, as on a desktop
// that is not shown. Unmapped with nobody keeping it: withdrawn, and a map
// after that is a new start for the window manager.
bool readMapState() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(watch.own, watch.watched, &attributes))
        return false;
    WindowRecord& r = watch.record;
    r.mapped = attributes.map_state != IsUnmapped;
    r.viewable = attributes.map_state != IsUnviewable;
    if (!r.mapped && !r.iconic)
        watch.withdrawn = true;
    bool remapped = r.mapped && watch.withdrawn;
    if (r.mapped)
        watch.withdrawn = false;
    return remapped;
}

// The client area on the root window, from the server itself.
void readGeometry() {
    XWindowAttributes attributes;
    Window child = None;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(watch.own, watch.watched, &attributes) ||
        !XTranslateCoordinates(watch.own, watch.watched, watch.root, 0, 0, &x, &y, &child))
        return;
    WindowRecord& r = watch.record;
    r.x = x;
    r.y = y;
    r.width = attributes.width;
    r.height = attributes.height;
}

// The state a window manager left when it went names one nobody keeps any
// more: it goes, but for the full screen wanted, which a window manager
// that starts later reads as it takes the window over. With nobody to show
// it, the window is shown.
void forgetTheWindowManager() {
    XDeleteProperty(watch.own, watch.watched, watch.atoms.wmState);
    if (watch.record.fullScreenWanted)
        nameFullScreen(watch.own, watch.watched, windowMonitor(), watch.record.monitors.size());
    else
        XDeleteProperty(watch.own, watch.watched, watch.atoms.netWmState);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(watch.own, watch.watched, &attributes) &&
        attributes.map_state == IsUnmapped)
        XMapWindow(watch.own, watch.watched);
}

// The client area laid exactly over the window's monitor, frame or not. A
// window manager that frames it puts its frame where the window is asked
// to go, so the frame goes as far off the monitor as the client area lies
// inside it. Window managers differ in what of the frame goes there (its
// border or what lies inside it), so a request that missed is put right by
// as much as it missed.
void coverMonitor() {
    WindowRecord& r = watch.record;
    const MonitorArea& monitor = windowMonitor();
    int toX = monitor.x, toY = monitor.y;
    Window child = None;
    int frameX = 0, frameY = 0;
    if (r.requested) {
        toX = r.requestedX + monitor.x - r.x;
        toY = r.requestedY + monitor.y - r.y;
    } else if (!watch.frames.empty() &&
               XTranslateCoordinates(watch.own, watch.frames.back(), watch.root, 0, 0, &frameX,
                                     &frameY, &child)) {
        toX -= r.x - frameX;
        toY -= r.y - frameY;
    }
    r.requestedX = toX;
    r.requestedY = toY;
    r.requested = true;
    XMoveResizeWindow(watch.own, watch.watched, toX, toY, static_cast<unsigned int>(monitor.width),
                      static_cast<unsigned int>(monitor.height));
}

void fitMonitor() {
    const WindowRecord& r = watch.record;
    const MonitorArea& m = windowMonitor();
    XResizeWindow(watch.own, watch.watched, static_cast<unsigned int>(m.x + m.width - r.x),
                  static_cast<unsigned int>(m.y + m.height - r.y));
}

void act(const WatchAction& action) {
    if (action.forgetManager)
        forgetTheWindowManager();
    if (action.askFullScreen || action.askAgain)
        askFullScreen(action.askAgain);
    if (action.coverMonitor)
        coverMonitor();
    if (action.fitMonitor)
        fitMonitor();
    if (action.monitorChosen)
        windowMonitor() = action.monitor;
    watch.visible = action.visible;
}

void step(const WatchEvent& event) {
    WatchStep next = decideWatch(watch.record, event, windowMonitor());
    watch.record = next.record;
    act(next.action);
}

}  // namespace

void watchBeforeMap(Display* display, Window window) {
    if (display != toolkitDisplay())
        return;
    watch.mapAwaited = window;
    if (!watch.fullScreenAtMap)
        return;
    watch.fullScreenAtMap = false;
    // The window is unmapped yet: laid over the pointer's monitor, and named
    // full screen there, so that a window manager takes it over full screen
    // from the start. Only the root is asked about, on the toolkit's own
    // connection: nothing here can name a window that goes.
    internAtoms(display);
    watch.record.monitors = monitorsOf(display);
    windowMonitor() = pointerMonitor(display);
    const MonitorArea& m = windowMonitor();
    XMoveResizeWindow(display, window, m.x, m.y, static_cast<unsigned int>(m.width),
                      static_cast<unsigned int>(m.height));
    changeNormalHints(
        display, window,
        [](XSizeHints& hints, const void* context) {
            const MonitorArea& area = *static_cast<const MonitorArea*>(context);
            hints.flags |= USPosition | USSize;
            hints.x = area.x;
            hints.y = area.y;
            hints.width = area.width;
            hints.height = area.height;
        },
        &m);
    nameFullScreen(display, window, m, watch.record.monitors.size());
}

// GLUT goes on only once its window's MapNotify has come. A window manager
// that was sent the map request and did not act on it (openbox, stopped and
// continued while the requests came, acts on them only once another event
// wakes it) would leave the window unshown for ever. While
// the window is unmapped and no manager has named its WM_STATE, the map is
// asked again: the new request wakes the manager, and one that had the
// first takes the second as the same.
void watchSilence(Display* display) {
    Window window = watch.mapAwaited;
    if (window == None || display != toolkitDisplay())
        return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        attributes.map_state != IsUnmapped) {
        watch.mapAwaited = None;
        return;
    }
    internAtoms(display);
    if (!property(display, window, watch.atoms.wmState, watch.atoms.wmState).empty())
        return;
    XMapWindow(display, window);
    XFlush(display);
}

// A window manager's own ConfigureNotify names the window's place on the
// root, and should repeat its size; windowlab's names a height 50 pixels
// short. The toolkit would lay its frames out at that size, so the size the
// server last reported stands in.
void watchNoteEvent(XEvent& event) {
    if (event.type != ConfigureNotify)
        return;
    XConfigureEvent& configure = event.xconfigure;
    if (!configure.send_event) {
        serverSize = {configure.window, configure.width, configure.height};
    } else if (configure.window == serverSize.window) {
        configure.width = serverSize.width;
        configure.height = serverSize.height;
    }
}

void toolkitFullScreen() {
    watch.record.fullScreenWanted = true;
    watch.fullScreenAtMap = true;
}

void toolkitWatchWindow() {
    Display* glut = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!glut || window == None)
        return;
    watch.fullScreenAtMap = false;
    if (!ownConnection()) {
        // No watch: the window was laid over its monitor and named full
        // screen before its map; a window manager that did not read the
        // name is asked the standard way, on the toolkit's connection. Not
        // through glutFullScreen: the toolkit toggles the state, and so
        // takes a full screen already granted away.
        internAtoms(glut);
        if (watch.record.fullScreenWanted)
            sendToRoot(glut, window, watch.atoms.netWmState, addState,
                       static_cast<long>(watch.atoms.fullScreen), 0, fromApplication, 0);
        XFlush(glut);
        return;
    }
    watch.watched = window;
    WindowRecord& r = watch.record;
    if (r.monitors.empty())
        r.monitors = monitorsOf(watch.own);
    if (windowMonitor().width == 0)
        windowMonitor() = pointerMonitor(watch.own);
    XSelectInput(watch.own, watch.watched, PropertyChangeMask | StructureNotifyMask);
    XSelectInput(watch.own, watch.root, PropertyChangeMask | StructureNotifyMask);
    walkFrames();
    readWindowManager();
    readWindowState();
    readMapState();
    readGeometry();
    WatchEvent event;
    event.nowMs = toolkitClockMs();
    event.started = true;
    step(event);
    // Named before the map, the state has reached the window manager; the
    // monitor it is for is named again where there are several.
    if (r.fullScreenWanted && r.managerGrants)
        askFullScreenMonitor();
    XFlush(watch.own);
}

namespace {
struct Changes {
    bool state = false, windowManager = false, maps = false, frames = false, layout = false,
         monitors = false;
};

void noteChange(const XEvent& event, Changes& changes) {
    const Atoms& atoms = watch.atoms;
    switch (event.type) {
    case PropertyNotify: {
        Atom atom = event.xproperty.atom;
        if (event.xproperty.window == watch.root) {
            changes.state =
                changes.state || atom == atoms.currentDesktop || atom == atoms.desktopCount;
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
        (event.xconfigure.window == watch.root ? changes.monitors : changes.layout) = true;
        break;
    case DestroyNotify:
        changes.windowManager = changes.windowManager || event.xdestroywindow.window == watch.check;
        break;
    default: break;
    }
}
}  // namespace

void toolkitTendWindow() {
    if (!watch.own || watch.watched == None)
        return;
    // The events only say what to read again; what they name is read once,
    // after the queue is empty, however many came.
    Changes changes;
    while (XPending(watch.own) > 0) {
        XEvent event;
        XNextEvent(watch.own, &event);
        noteChange(event, changes);
    }
    WindowRecord& r = watch.record;
    WatchEvent event;
    event.nowMs = toolkitClockMs();
    bool wasThere = r.managerThere;
    Window checkBefore = watch.check;
    if (changes.frames)
        walkFrames();
    if (changes.frames || changes.windowManager) {
        readWindowManager();
        event.managerLeft = wasThere && !r.managerThere;
        event.managerArrived =
            r.managerThere && (!wasThere || (watch.check != checkBefore && watch.check != None));
    }
    if (changes.state || changes.frames || changes.windowManager)
        readWindowState();
    if (changes.frames || changes.maps || changes.windowManager)
        event.remapped = readMapState();
    if (changes.monitors)
        r.monitors = monitorsOf(watch.own);
    if (changes.layout || changes.frames || changes.maps || changes.monitors)
        readGeometry();
    if (changes.monitors)
        windowMonitor() = monitorMostCovering(r.monitors, r.x, r.y, r.width, r.height);
    event.layoutChanged = changes.layout || changes.frames || changes.maps || changes.monitors;
    event.stateChanged = changes.state || changes.windowManager;
    step(event);
    XFlush(watch.own);
}

bool toolkitWindowVisible() { return watch.visible; }
