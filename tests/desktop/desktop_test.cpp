// The desktop matrix: the real program under each desktop people use, each
// on an X server of its own (tools/x-session.sh), in one scenario: the window
// covers the monitor that holds the pointer, undecorated, and shows nothing
// of what lies behind it; a click on an object prints its pick line and
// selects the object under the pointer; minimised, or on a desktop not
// shown, the program goes quiet and comes back; where the row says so, the
// window manager is killed while the window is minimised, and the window
// draws again over its monitor, and is full screen again once the window
// manager is started again; Esc ends it with status 0. The screens are
// 1280x800, a size no window takes by chance. Beside the table, three
// surroundings under openbox: the display named on the command line, not
// in DISPLAY; a server with no client slot to spare; a window manager that
// is stopped and continued in bursts while the program starts.
//
// The pointer moves and clicks go through XTest from this program: xdotool
// moves the pointer by warping it, which crashes XWayland under weston's
// headless backend. Keys go through XTest too, but under weston (see Keys).
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xinerama.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#ifndef VARNHOLT_PROGRAM
#error "VARNHOLT_PROGRAM must name the program under test"
#endif
#ifndef VARNHOLT_TEXTURE_DIR
#error "VARNHOLT_TEXTURE_DIR must name the folder that holds the textures"
#endif
#ifndef VARNHOLT_X_SESSION
#error "VARNHOLT_X_SESSION must name tools/x-session.sh"
#endif
#ifndef VARNHOLT_TEST_RUNS
#error "VARNHOLT_TEST_RUNS must name the build tree's folder for the sessions and pictures"
#endif

namespace {

// Beside the shared deadlines of E2eSupport.h:
constexpr double quietSampleSeconds = 0.5;  // of wall time per processor-time sample
// Quiet samples in a row that count as quiet: a window manager may show the
// window again on its own a moment after hiding it (dwm, when asked for
// full screen again).
constexpr int quietSamplesInARow = 4;
constexpr double quietCpuShare = 0.1;  // of one core: ticks only, no frames
// Looks at the window, a tenth of a second apart at least, that find a new
// frame on it: frames back to back, not a redraw or two at an exposure.
constexpr int framesToCount = 5;
constexpr double reddishMargin = 40;     // red above green and blue: a selected object
constexpr double greenishMargin = 40;    // green above red and blue: a new cube
// The start view, and the cube key n adds, as the program makes them.
constexpr double cubeHeight = 3;
constexpr double cubeSize = 3;

// How each desktop hides a window: minimised through the window manager; on
// a workspace not shown (i3 has no minimise); on another virtual desktop,
// switched to as a pager does (KWin keeps the window mapped there); by the
// window manager's own keys, ALT with the row's keys (dwm's tags, vtwm's
// panning: both move the window off the screen); or unmapped where no
// window manager runs or minimising leaves the window in sight (weston's
// XWayland window manager ignores the request; under sway nothing tells an
// X client that its workspace is not shown, see Notes).
enum class Hide { minimise, otherWorkspace, otherDesktop, keys, unmap };

// How keys reach the window: through XTest to the window with the focus;
// or sent to the window itself, where XWayland gives the focus only to a
// window the compositor has focused, and weston's headless backend, with no
// seat of its own, focuses none.
enum class Keys { xtest, sent };

// Further steps a row takes.
enum Steps : unsigned {
    // The window manager is killed while the window is minimised.
    killWindowManager = 1,
    // The pointer cannot be used, so the click is left out and the pointer
    // stays where it is: Xephyr's Xinerama heads take no XTest motion, and
    // enlightenment on an Xvfb hands the window no pointer event, XTest's
    // or xdotool's (keys reach it). Named in the row's record.
    pointerFixed = 2,
    // The compositor must be running (KWin may start without it).
    composited = 4,
    // The window manager keeps every window below a bar of its own at the
    // top (windowlab) and offers no full screen: the client area must
    // reach the monitor's sides and bottom from just below the bar, its
    // frame wholly on the monitor.
    belowBar = 8,
};

// The most a bar and a title above the client area may take.
constexpr int barAndTitleHeight = 60;

struct Desktop {
    const char* name;  // as tools/x-session.sh knows it
    Hide hide;
    Keys keys;
    unsigned steps = 0;
    KeySym hideKey = 0, showKey = 0;  // with Hide::keys, each with ALT
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

// clang-format off
const Desktop desktops[] = {
    {"openbox", Hide::minimise, Keys::xtest, killWindowManager},
    {"openbox-picom", Hide::minimise, Keys::xtest},
    {"openbox-xcompmgr", Hide::minimise, Keys::xtest},
    {"xfwm4", Hide::minimise, Keys::xtest},
    {"xfwm4-compositor", Hide::minimise, Keys::xtest},
    {"mutter", Hide::minimise, Keys::xtest},
    {"metacity", Hide::minimise, Keys::xtest},
    {"i3", Hide::otherWorkspace, Keys::xtest},
    {"fluxbox", Hide::minimise, Keys::xtest, killWindowManager},
    {"icewm", Hide::minimise, Keys::xtest},
    {"none", Hide::unmap, Keys::xtest},
    {"weston", Hide::unmap, Keys::sent},
    {"twm", Hide::minimise, Keys::xtest, killWindowManager},
    {"awesome", Hide::minimise, Keys::xtest},
    {"kwin", Hide::otherDesktop, Keys::xtest, composited},
    {"enlightenment", Hide::minimise, Keys::xtest, pointerFixed},
    {"bspwm", Hide::otherDesktop, Keys::xtest},
    {"herbstluftwm", Hide::otherDesktop, Keys::xtest},
    {"jwm", Hide::minimise, Keys::xtest, killWindowManager},
    {"wmaker", Hide::minimise, Keys::xtest},
    {"xfce4-session", Hide::minimise, Keys::xtest},
    {"lxde", Hide::minimise, Keys::xtest},
    {"marco", Hide::minimise, Keys::xtest},
    {"sway", Hide::unmap, Keys::sent},
    {"mutter-wayland", Hide::minimise, Keys::sent},
    {"openbox-2mon", Hide::minimise, Keys::xtest, pointerFixed},
    {"xfwm4-2mon", Hide::minimise, Keys::xtest, pointerFixed},
    {"i3-2mon", Hide::otherWorkspace, Keys::xtest, pointerFixed},
    {"none-2mon", Hide::unmap, Keys::xtest, pointerFixed},
    {"openbox-picom-16", Hide::minimise, Keys::xtest},
    {"matchbox", Hide::minimise, Keys::xtest},
    {"dwm", Hide::keys, Keys::xtest, 0, XK_2, XK_1},
    {"subtle", Hide::otherDesktop, Keys::xtest},
    {"vtwm", Hide::keys, Keys::xtest, 0, XK_Right, XK_Left},
    {"windowlab", Hide::minimise, Keys::xtest, belowBar},
    {"wm2", Hide::minimise, Keys::xtest},
};
// clang-format on

std::string lastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

// The hit count of the last "---selecting one object, N hits total" line;
// -1 when there is none.
int clickHits(const std::string& output) {
    const std::string prefix = "---selecting one object, ", suffix = " hits total";
    int hits = -1;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0 ||
            line.size() <= prefix.size() + suffix.size() ||
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string number =
            line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        if (!number.empty() && std::all_of(number.begin(), number.end(), ::isdigit))
            hits = std::stoi(number);
    }
    return hits;
}

bool isReddish(const std::array<double, 3>& c) {
    return c[0] - std::max(c[1], c[2]) > reddishMargin;
}

// The build tree's folder of this test's runs, made on first use.
std::string runsFolder(const std::string& kind) {
    std::string folder = std::string(VARNHOLT_TEST_RUNS) + "/" + kind;
    mkdir(VARNHOLT_TEST_RUNS, 0755);
    mkdir(folder.c_str(), 0755);
    return folder;
}

// This run's pictures.
std::string shotsFolder() { return runFolder(std::string(VARNHOLT_TEST_RUNS) + "/shots"); }

// A rectangle of the root window: a monitor, or where a window lies.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

std::ostream& operator<<(std::ostream& out, const Area& a) {
    return out << "(" << a.x << ", " << a.y << ") " << a.width << "x" << a.height;
}

class DesktopMatrix : public ::testing::TestWithParam<Desktop> {
public:
    std::string state;
    bool sessionStarted = false;
    XScreen screen;
    Program program;
    Window window = 0;
    Area monitor;  // the pointer's monitor at the program's start

    // Options of the session's X server beyond the desktop and the size.
    std::vector<std::string> serverOptions;

    // A session of `desktop` in a new folder under the build tree: true with
    // its display; false with the skip's reason, or with x-session.sh's
    // output (the logs of every try among it), in `why`.
    bool startSession(std::string& folder, const char* desktop, const std::string& size,
                      std::string& display, std::string& why, bool& skipped) {
        std::string pattern = runsFolder("sessions") + "/XXXXXX";
        skipped = false;
        if (!mkdtemp(&pattern[0])) {
            why = "cannot make a folder under " + runsFolder("sessions");
            return false;
        }
        folder = pattern;
        std::vector<std::string> command{"bash",  VARNHOLT_X_SESSION, "start",
                                         folder,  "--private",        "--desktop",
                                         desktop, "--size",           size};
        command.insert(command.end(), serverOptions.begin(), serverOptions.end());
        CommandResult started = runCommand(command, sessionDeadline);
        skipped = started.status == 77;
        why = skipped ? lastLine(started.output) : started.output;
        if (started.timedOut)
            why = "x-session.sh start took more than " + std::to_string(int(sessionDeadline)) +
                  " s: " + started.output;
        display = lastLine(started.output);
        return started.status == 0;
    }

    void SetUp() override {
        std::string display, why;
        bool skipped = false;
        bool ok = startSession(state, GetParam().name, desktopScreenSize, display, why, skipped);
        sessionStarted = !state.empty();
        if (skipped)
            GTEST_SKIP() << why;
        ASSERT_TRUE(ok) << why;
        // This test program is this desktop's alone: the program it starts
        // inherits the display.
        setenv("DISPLAY", display.c_str(), 1);
        std::string error;
        ASSERT_TRUE(screen.open(error)) << error;
        int event = 0, reply = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(screen.display, &event, &reply, &major, &minor))
            << "the X server has no XTest";
    }

    void TearDown() override {
        program.kill();
        // Before the server goes: Xlib ends the process on a lost connection.
        if (screen.display)
            XCloseDisplay(screen.display);
        screen.display = nullptr;
        if (sessionStarted)
            runCommand({"bash", VARNHOLT_X_SESSION, "stop", state}, sessionDeadline);
        for (const std::string& folder : otherSessions)
            runCommand({"bash", VARNHOLT_X_SESSION, "stop", folder}, sessionDeadline);
    }

    std::vector<std::string> otherSessions;  // stopped with the row's

    bool findProgramWindow(std::string& seen) {
        window = waitForProgramWindow(screen, program, windowDeadline, seen);
        return window != 0;
    }

    // The statistics at the window's bottom-left show: black text on the
    // lower rows of its left half. A window placed partly off the screen
    // loses them.
    bool statisticsShown() {
        Screenshot s = screen.grab(window);
        int dark = 0;
        for (int y = std::max(0, s.height - 80); y < s.height; ++y)
            for (int x = 0; x < std::min(s.width / 2, 400); ++x) {
                Rgb c = s.at(x, y);
                dark += c[0] < 40 && c[1] < 40 && c[2] < 40;
            }
        return dark > 100;
    }

    void save(const std::string& what) {
        screen.grab(window).save(shotsFolder() + "/" + GetParam().name + "-" + what);
    }

    // ---- input, all through XTest ----

    void movePointer(int x, int y) {
        XTestFakeMotionEvent(screen.display, -1, x, y, CurrentTime);
        XSync(screen.display, False);
    }

    void click(int x, int y) {
        movePointer(x, y);
        // The program learns of the move before the press.
        sleepSeconds(0.1);
        XTestFakeButtonEvent(screen.display, 1, True, CurrentTime);
        XTestFakeButtonEvent(screen.display, 1, False, CurrentTime);
        XSync(screen.display, False);
    }

    // A window manager's key: it grabs ALT with the key on the root window.
    void altKey(KeySym key) {
        KeyCode alt = XKeysymToKeycode(screen.display, XK_Alt_L);
        KeyCode code = XKeysymToKeycode(screen.display, key);
        XTestFakeKeyEvent(screen.display, alt, True, CurrentTime);
        XTestFakeKeyEvent(screen.display, code, True, CurrentTime);
        XTestFakeKeyEvent(screen.display, code, False, CurrentTime);
        XTestFakeKeyEvent(screen.display, alt, False, CurrentTime);
        XSync(screen.display, False);
    }

    void pressKey(KeySym key) {
        KeyCode code = XKeysymToKeycode(screen.display, key);
        if (GetParam().keys == Keys::xtest) {
            XTestFakeKeyEvent(screen.display, code, True, CurrentTime);
            XTestFakeKeyEvent(screen.display, code, False, CurrentTime);
        } else {
            XEvent event{};
            event.xkey.display = screen.display;
            event.xkey.window = window;
            event.xkey.root = screen.root;
            event.xkey.same_screen = True;
            event.xkey.keycode = code;
            event.xkey.type = KeyPress;
            XSendEvent(screen.display, window, True, KeyPressMask, &event);
            event.xkey.type = KeyRelease;
            XSendEvent(screen.display, window, True, KeyReleaseMask, &event);
        }
        XSync(screen.display, False);
    }

    // ---- the window ----

    // The window as the window manager shows it: its top frame, below the
    // root, which is the window itself where nobody framed it.
    Window topFrame() {
        Window current = window;
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(screen.display, current, &root, &parent, &children, &count))
                return 0;
            if (children)
                XFree(children);
            if (parent == root)
                return current;
            current = parent;
        }
    }

    // The monitor that holds the pointer, from the X server's heads; the
    // whole screen where it names none.
    Area pointersMonitor() {
        Window rootReturn = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(screen.display, screen.root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
        Area whole{0, 0, screen.width, screen.height};
        int count = 0;
        XineramaScreenInfo* heads = XineramaIsActive(screen.display)
                                        ? XineramaQueryScreens(screen.display, &count)
                                        : nullptr;
        for (int i = 0; i < count; ++i)
            if (x >= heads[i].x_org && x < heads[i].x_org + heads[i].width && y >= heads[i].y_org &&
                y < heads[i].y_org + heads[i].height)
                whole = {heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height};
        if (heads)
            XFree(heads);
        return whole;
    }

    // Nothing behind the window shows through it: its visual has no alpha,
    // or every pixel's alpha is 1.
    bool opaque(std::string& seen) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(screen.display, window, &attributes))
            return false;
        if (attributes.depth != 32) {
            seen = "a visual of depth " + std::to_string(attributes.depth) + ", without alpha";
            return true;
        }
        XImage* image = XGetImage(screen.display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        long seeThrough = 0;
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                seeThrough += (XGetPixel(image, x, y) >> 24) != 0xff;
        XDestroyImage(image);
        seen = "a 32-bit visual, " + std::to_string(seeThrough) + " pixels with alpha below 1";
        return seeThrough == 0;
    }

    // The window covers the pointer's monitor exactly, and no decoration
    // shows on the screen: the frame is the window's size, or reaches off
    // the screen only (twm's title bar, above the screen's top edge); or,
    // under a window manager that keeps a bar of its own, as much of the
    // monitor as it lets the window have (belowBar).
    bool coversTheScreen(std::string& seen) {
        int x = 0, y = 0, w = 0, h = 0, fx = 0, fy = 0, fw = 0, fh = 0;
        Window frame = topFrame();
        if (!frame || !screen.windowGeometry(window, x, y, w, h) ||
            !screen.windowGeometry(frame, fx, fy, fw, fh))
            return false;
        std::ostringstream out;
        out << "window at (" << x << ", " << y << ") " << w << "x" << h << ", its frame at (" << fx
            << ", " << fy << ") " << fw << "x" << fh << ", monitor " << monitor;
        // A window the program minimises to have it laid out again keeps
        // its place meanwhile: only a window on view counts.
        XWindowAttributes attributes;
        bool onView = XGetWindowAttributes(screen.display, window, &attributes) &&
                      attributes.map_state == IsViewable;
        if (!onView)
            out << ", not on view";
        seen = out.str();
        auto screenSized = [&](int px, int py, int pw, int ph) {
            return px == monitor.x && py == monitor.y && pw == monitor.width &&
                   ph == monitor.height;
        };
        int rootWidth = DisplayWidth(screen.display, DefaultScreen(screen.display));
        int rootHeight = DisplayHeight(screen.display, DefaultScreen(screen.display));
        int sx0 = std::max(fx, 0), sy0 = std::max(fy, 0);
        int sx1 = std::min(fx + fw, rootWidth), sy1 = std::min(fy + fh, rootHeight);
        bool frameShowsNothing = screenSized(sx0, sy0, sx1 - sx0, sy1 - sy0);
        if (GetParam().steps & belowBar) {
            bool frameOnMonitor = fx >= monitor.x && fy >= monitor.y &&
                                  fx + fw <= monitor.x + monitor.width &&
                                  fy + fh <= monitor.y + monitor.height;
            return onView && frameOnMonitor && x == monitor.x && w == monitor.width &&
                   y + h == monitor.y + monitor.height && y <= monitor.y + barAndTitleHeight;
        }
        return onView && screenSized(x, y, w, h) && frameShowsNothing;
    }

    // A 32-bit property of the window, as Xlib hands its items over (as
    // longs); empty when it is missing or of another type.
    std::vector<unsigned long> windowProperty(const char* name, Atom type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(screen.display, window, XInternAtom(screen.display, name, False), 0,
                               64, False, type, &actual, &format, &count, &after,
                               &data) == Success &&
            data && actual == type && format == 32) {
            const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return items;
    }

    // The window manager names `name` in the window's _NET_WM_STATE.
    bool stateNames(const char* name) {
        std::vector<unsigned long> state = windowProperty("_NET_WM_STATE", XA_ATOM);
        Atom wanted = XInternAtom(screen.display, name, False);
        return std::find(state.begin(), state.end(), wanted) != state.end();
    }

    bool namedFullScreen() { return stateNames("_NET_WM_STATE_FULLSCREEN"); }

    // Shown by its window manager: viewable, and neither named minimised
    // (mutter keeps a minimised window mapped) nor hidden.
    bool restored() {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(screen.display, window, &attributes) ||
            attributes.map_state != IsViewable || stateNames("_NET_WM_STATE_HIDDEN"))
            return false;
        std::vector<unsigned long> wmState =
            windowProperty("WM_STATE", XInternAtom(screen.display, "WM_STATE", False));
        return wmState.empty() || wmState[0] != IconicState;
    }

    void sendToRoot(const char* type, long a, long b) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        // The desktop switch is the root window's message (subtle ignores
        // it named with another window); activation names the window.
        bool ofTheRoot = std::string(type) == "_NET_CURRENT_DESKTOP";
        event.xclient.window = ofTheRoot ? screen.root : window;
        event.xclient.message_type = XInternAtom(screen.display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        XSendEvent(screen.display, screen.root, False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(screen.display, False);
    }

    void i3(const std::string& command) {
        CommandResult r = runCommand({"i3-msg", command}, reactionDeadline);
        EXPECT_EQ(r.status, 0) << "i3-msg " << command << ": " << r.output;
    }

    void hide() {
        switch (GetParam().hide) {
        case Hide::minimise:
            XIconifyWindow(screen.display, window, DefaultScreen(screen.display));
            XSync(screen.display, False);
            break;
        case Hide::otherWorkspace: i3("workspace 2"); break;
        case Hide::otherDesktop: sendToRoot("_NET_CURRENT_DESKTOP", 1, CurrentTime); break;
        case Hide::keys: altKey(GetParam().hideKey); break;
        case Hide::unmap:
            XUnmapWindow(screen.display, window);
            XSync(screen.display, False);
            break;
        }
    }

    void show() {
        switch (GetParam().hide) {
        case Hide::minimise: {
            // A pager's request (source 2), which every one of them obeys;
            // mutter keeps a minimised window mapped, so a map alone would
            // not restore it there.
            auto restore = [&] {
                sendToRoot("_NET_ACTIVE_WINDOW", 2, CurrentTime);
                XMapWindow(screen.display, window);
                XSync(screen.display, False);
            };
            restore();
            // A window manager still busy with the minimise can pass over a
            // restore that comes meanwhile, as a user sees who clicks the
            // taskbar again: asked again while it has not shown the window.
            auto askedAt = std::chrono::steady_clock::now();
            bool shown = waitUntil([&] {
                if (restored())
                    return true;
                if (std::chrono::steady_clock::now() - askedAt > std::chrono::seconds(5)) {
                    restore();
                    askedAt = std::chrono::steady_clock::now();
                }
                return false;
            }, reactionDeadline);
            EXPECT_TRUE(shown) << "the window manager did not restore the window";
            break;
        }
        case Hide::otherWorkspace: i3("workspace 1"); break;
        case Hide::otherDesktop: sendToRoot("_NET_CURRENT_DESKTOP", 0, CurrentTime); break;
        case Hide::keys: altKey(GetParam().showKey); break;
        case Hide::unmap:
            XMapWindow(screen.display, window);
            XSync(screen.display, False);
            break;
        }
    }

    // The program's share of one core over a short sample, below what its
    // ticks alone may take.
    bool quietSample(double& share) {
        double before = program.cpuSeconds();
        sleepSeconds(quietSampleSeconds);
        double after = program.cpuSeconds();
        share = (after - before) / quietSampleSeconds;
        return before >= 0 && after >= 0 && share < quietCpuShare;
    }

    // Quiet, and quiet still for a few samples more.
    bool staysQuiet(double& share) {
        int inARow = 0;
        return waitUntil(
            [&] {
                inARow = quietSample(share) ? inARow + 1 : 0;
                return inARow >= quietSamplesInARow;
            },
            quietDeadline, 0);
    }

    Damage damage = 0;
    int damageEventBase = 0;

    // Whether a frame has come onto the window since the last look: the X
    // server's damage report, which says so whatever share of a core the
    // program has on a busy machine.
    bool drawnSinceLastLook() {
        if (!damage) {
            int errorBase = 0;
            if (!XDamageQueryExtension(screen.display, &damageEventBase, &errorBase))
                return false;
            damage = XDamageCreate(screen.display, window, XDamageReportNonEmpty);
        }
        XSync(screen.display, False);
        bool drawn = false;
        XEvent event;
        while (XCheckTypedEvent(screen.display, damageEventBase + XDamageNotify, &event))
            drawn = true;
        // Undamaged again, so that the next frame is reported anew.
        if (drawn)
            XDamageSubtract(screen.display, damage, None, None);
        return drawn;
    }

    // Frames back to back: a new one at each of several looks; `looks` is
    // how many found one.
    bool drawsFrames(int& looks) {
        drawnSinceLastLook();  // what came before
        looks = 0;
        return waitUntil(
            [&] {
                looks += drawnSinceLastLook();
                return looks >= framesToCount;
            },
            reactionDeadline, 0.1);
    }

    // Keys go to the window with the focus, which a new or restored window
    // has not under every desktop, and a window manager may move it while it
    // settles the window: asked until the window has it.
    void focus() {
        if (GetParam().keys != Keys::xtest)
            return;
        bool focused = waitUntil(
            [&] {
                XSetInputFocus(screen.display, window, RevertToParent, CurrentTime);
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(screen.display, &focus, &revert);
                return focus == window;
            },
            reactionDeadline, 0.1);
        EXPECT_TRUE(focused) << "the window does not take the keyboard focus";
    }

    // Esc ends the program with status 0.
    int exitStatus = -1;  // the program's wait status, once it has ended
    void escEnds() {
        focus();
        pressKey(XK_Escape);
        int& status = exitStatus;
        ASSERT_TRUE(program.waitExit(reactionDeadline, status)) << "Esc did not end the program";
        ASSERT_TRUE(WIFEXITED(status))
            << "the program did not exit normally, wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << program.errorOutput();
    }
};

TEST_P(DesktopMatrix, FullScreenPickQuietAndEsc) {
    const Desktop& desktop = GetParam();
    std::string error;
    // KWin takes its compositing up a while after it manages windows.
    if (desktop.steps & composited) {
        Atom selection = XInternAtom(screen.display, "_NET_WM_CM_S0", False);
        ASSERT_TRUE(waitUntil([&] { return XGetSelectionOwner(screen.display, selection) != 0; },
                              sessionDeadline))
            << "no compositor runs";
    }
    // Parked in a corner, away from the object to be clicked.
    if (!(desktop.steps & pointerFixed))
        movePointer(screen.width - 1, screen.height - 1);
    monitor = pointersMonitor();
    ASSERT_TRUE(program.start(VARNHOLT_PROGRAM, VARNHOLT_TEXTURE_DIR, error)) << error;
    std::string seen;
    ASSERT_TRUE(findProgramWindow(seen)) << "no window titled \"Varnholt World\": " << seen;
    // From here on the screen the program sees, and grabs, are its monitor.
    screen.width = monitor.width;
    screen.height = monitor.height;

    // (a) Full screen on the pointer's monitor, and undecorated, with the
    // statistics in sight.
    bool full = waitUntil([&] { return coversTheScreen(seen); }, fullScreenDeadline);
    save("start");
    ASSERT_TRUE(full) << "not full screen: " << seen << "; stderr: " << program.errorOutput();
    // The picture is the window's: the monitor, or below a window manager's
    // bar the part of it the window has.
    Area client;
    ASSERT_TRUE(screen.windowGeometry(window, client.x, client.y, client.width, client.height));
    screen.width = client.width;
    screen.height = client.height;
    EXPECT_TRUE(waitUntil([&] { return statisticsShown(); }, reactionDeadline))
        << "no statistics at the bottom of the window";

    // (b) A click on a known object prints its pick line and selects what
    // is drawn under the pointer. From the start view every square in sight
    // is seen edge on (the eye lies in the plane of the first row), so the
    // object is the cube n adds under the window's centre.
    // The cube sits on the plane y = 3 where the centre's ray meets it. It is
    // clicked on its front face half-way to its side: the first row of
    // squares lies edge on along the centre's column, nearer than the cube,
    // and a pick there would take one of them. Its colour is judged on its
    // top face, the brightest.
    const double reach =
        (cameraStartPose.y - cubeHeight) / std::tan(-cameraStartPose.pitch * halfTurnRadians / 180);
    auto onScreen = [&](double px, double py, double pz, int& sx, int& sy) {
        ScreenPoint p = projectToScreen(cameraStartPose, px, py, pz, screen.width, screen.height);
        sx = int(std::lround(p.x));
        sy = int(std::lround(p.y));
    };
    int x = 0, y = 0, tx = 0, ty = 0;
    onScreen(reach - cubeSize / 2, cubeHeight, cubeSize / 4, x, y);
    onScreen(reach, cubeHeight + cubeSize / 2, cubeSize / 4, tx, ty);
    PixelRect patch{tx - 3, ty - 3, tx + 4, ty + 4};
    auto patchColour = [&] {
        return screen.grab(window).mean(patch.x0, patch.y0, patch.x1, patch.y1);
    };
    focus();
    pressKey(XK_n);
    std::array<double, 3> colour{};
    bool cubeShown = waitUntil(
        [&] {
            colour = patchColour();
            return colour[1] - std::max(colour[0], colour[2]) > greenishMargin;
        },
        reactionDeadline);
    save("cube");
    ASSERT_TRUE(cubeShown) << "no green cube at the centre after n: (" << colour[0] << ", "
                           << colour[1] << ", " << colour[2]
                           << "); stderr: " << program.errorOutput();
    if (!(desktop.steps & pointerFixed)) {
        click(client.x + x, client.y + y);
        bool printed =
            waitUntil([&] { return clickHits(program.output()) >= 1; }, reactionDeadline);
        EXPECT_TRUE(printed) << "no \"---selecting one object, N hits total\" line with a hit for "
                             << "a click at (" << x << ", " << y << "); output: \""
                             << program.output() << "\"";
        bool selected = waitUntil(
            [&] {
                colour = patchColour();
                return isReddish(colour);
            },
            reactionDeadline);
        save("picked");
        EXPECT_TRUE(selected) << "the cube clicked at (" << x << ", " << y
                              << ") did not turn red at (" << tx << ", " << ty << "): ("
                              << colour[0] << ", " << colour[1] << ", " << colour[2] << ")";
    }
    // Markers, the cursor disc and the selection blend over the scene.
    std::string opacity;
    EXPECT_TRUE(opaque(opacity)) << "what lies behind the window shows through it: " << opacity;

    // (c) Out of sight it goes quiet, and it draws again once seen.
    double quiet = 1;
    int looks = 0;
    EXPECT_TRUE(drawsFrames(looks)) << "shown, a new frame at only " << looks << " of "
                                    << framesToCount << " looks";
    hide();
    EXPECT_TRUE(staysQuiet(quiet))
        << "out of sight, the program still uses " << 100 * quiet << " % of a core";
    show();
    EXPECT_TRUE(drawsFrames(looks)) << "seen again, a new frame at only " << looks << " of "
                                    << framesToCount << " looks";
    save("back");

    // (c') Minimised and left by its window manager, it draws again, over
    // its monitor as with none.
    if (desktop.steps & killWindowManager) {
        hide();
        EXPECT_TRUE(staysQuiet(quiet))
            << "minimised, the program still uses " << 100 * quiet << " % of a core";
        CommandResult killed = runCommand(
            {"bash", VARNHOLT_X_SESSION, "stop-window-manager", state}, reactionDeadline);
        ASSERT_EQ(killed.status, 0) << killed.output;
        EXPECT_TRUE(drawsFrames(looks)) << "left by its window manager, a new frame at only "
                                        << looks << " of " << framesToCount << " looks";
        std::string after;
        EXPECT_TRUE(waitUntil([&] { return coversTheScreen(after); }, fullScreenDeadline))
            << "left by its window manager, not over its monitor: " << after;
        save("wm-gone");

        // A window manager that starts again is asked for full screen again
        // where it offers it (twm, which does not, is covered by the window's
        // own placement), and the program still draws.
        CommandResult restarted = runCommand(
            {"bash", VARNHOLT_X_SESSION, "start-window-manager", state}, sessionDeadline);
        ASSERT_EQ(restarted.status, 0) << restarted.output;
        std::string again;
        bool ewmh = std::string(desktop.name) != "twm";
        EXPECT_TRUE(
            waitUntil([&] { return coversTheScreen(again) && (!ewmh || namedFullScreen()); },
                      fullScreenDeadline))
            << "under a window manager started again, not full screen: " << again
            << (ewmh && !namedFullScreen() ? ", not named full screen" : "");
        save("wm-again");
    }

    // (d) Esc ends it with status 0.
    ASSERT_NO_FATAL_FAILURE(escEnds());

    // One row of the matrix's table, for the record.
    std::cout << "| " << desktop.name << " | " << seen << " | " << opacity << " | "
              << clickHits(program.output()) << " hits | quiet at " << 100 * quiet
              << " % of a core";
    if (desktop.steps & killWindowManager)
        std::cout << " | drew once its window manager had gone";
    if (desktop.steps & pointerFixed)
        std::cout << " | no click: the pointer cannot be used here";
    std::cout << " | exit " << WEXITSTATUS(exitStatus) << " |\n";
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopMatrix, ::testing::ValuesIn(desktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---- surroundings beyond the desktop, each under openbox ----

class Surroundings : public DesktopMatrix {
public:
    // Client slots enough for openbox and this test, few enough to fill.
    static constexpr int clientLimit = 64;

    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (test.find("OneClientSlot") != std::string::npos)
            serverOptions = {"--max-clients", std::to_string(clientLimit)};
        DesktopMatrix::SetUp();
    }

    // Started, found, full screen over the whole screen and drawing.
    void startFullScreen(const Descriptors& descriptors = {}) {
        std::string error, seen;
        movePointer(screen.width - 1, screen.height - 1);
        monitor = {0, 0, screen.width, screen.height};
        ASSERT_TRUE(program.start(VARNHOLT_PROGRAM, VARNHOLT_TEXTURE_DIR, error, descriptors))
            << error;
        ASSERT_TRUE(findProgramWindow(seen)) << "no window titled \"Varnholt World\": " << seen;
        bool full = waitUntil([&] { return coversTheScreen(seen); }, fullScreenDeadline);
        save("start");
        ASSERT_TRUE(full) << "not full screen: " << seen << "; stderr: " << program.errorOutput();
    }

    void expectDrawing(const char* when) {
        int looks = 0;
        EXPECT_TRUE(drawsFrames(looks)) << when << ", a new frame at only " << looks << " of "
                                        << framesToCount << " looks";
    }
};

// Every window of a display, with where it lies.
struct WindowPlace {
    unsigned long id;
    int x, y;
    unsigned width, height;
    bool operator==(const WindowPlace& o) const {
        return id == o.id && x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::ostream& operator<<(std::ostream& out, const WindowPlace& p) {
    return out << "0x" << std::hex << p.id << std::dec << " at (" << p.x << ", " << p.y << ") "
               << p.width << "x" << p.height;
}

std::vector<WindowPlace> everyWindow(Display* display) {
    std::vector<WindowPlace> places;
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        Window current = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0, *children = nullptr;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (XGetGeometry(display, current, &root, &x, &y, &w, &h, &border, &depth))
            places.push_back({current, x, y, w, h});
        unsigned count = 0;
        if (XQueryTree(display, current, &root, &parent, &children, &count) && children) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    std::sort(places.begin(), places.end(),
              [](const WindowPlace& a, const WindowPlace& b) { return a.id < b.id; });
    return places;
}

// `-display` names the display to use, while DISPLAY names another, with
// windows of other clients on it: the program is full screen on the one
// named, at its size, and no window of the other moves or changes size.
TEST_P(Surroundings, DisplayNamedOnTheCommandLine) {
    std::string other, otherDisplay, why;
    bool skipped = false;
    bool ok = startSession(other, GetParam().name, "1600x900", otherDisplay, why, skipped);
    if (!other.empty())
        otherSessions.push_back(other);
    ASSERT_TRUE(ok) << why;
    // Windows of several clients, so that some of them bear the window ids
    // the program's own would have there.
    std::vector<Display*> clients;
    for (int c = 0; c < 8; ++c) {
        Display* client = XOpenDisplay(otherDisplay.c_str());
        ASSERT_NE(client, nullptr) << "cannot reach " << otherDisplay;
        clients.push_back(client);
        for (int w = 0; w < 8; ++w)
            XCreateSimpleWindow(client, DefaultRootWindow(client), 10 + 20 * w, 10 + 20 * c, 100,
                                80, 0, 0, 0);
        XMapWindow(client, XCreateSimpleWindow(client, DefaultRootWindow(client), 300 + 30 * c, 200,
                                               200, 150, 0, 0, 0));
        XSync(client, False);
    }
    Display* watcher = clients.front();
    // The window manager has framed the mapped windows once the tree holds
    // still.
    std::vector<WindowPlace> before = everyWindow(watcher), now;
    waitUntil(
        [&] {
            now = everyWindow(watcher);
            bool still = now == before;
            before = now;
            return still;
        },
        reactionDeadline, 0.5);

    Descriptors descriptors;
    descriptors.environment = {"DISPLAY=" + otherDisplay};
    descriptors.arguments = {"-display", DisplayString(screen.display)};
    ASSERT_NO_FATAL_FAILURE(startFullScreen(descriptors));
    expectDrawing("on the display named");
    ASSERT_NO_FATAL_FAILURE(escEnds());
    std::vector<WindowPlace> after = everyWindow(watcher);
    std::vector<WindowPlace> changed;
    for (const WindowPlace& p : after)
        if (std::find(before.begin(), before.end(), p) == before.end())
            changed.push_back(p);
    for (const WindowPlace& p : changed)
        ADD_FAILURE() << "on " << otherDisplay << " (DISPLAY) a window changed: now " << p;
    for (Display* client : clients)
        XCloseDisplay(client);
    std::cout << "| -display | " << DisplayString(screen.display) << " full screen, "
              << after.size() << " windows on " << otherDisplay << ", " << changed.size()
              << " changed |\n";
}

// `-display` alone names the display, DISPLAY is empty: full screen there.
TEST_P(Surroundings, DisplayNamedOnTheCommandLineAlone) {
    Descriptors descriptors;
    descriptors.environment = {"DISPLAY="};
    descriptors.arguments = {"-display", DisplayString(screen.display)};
    ASSERT_NO_FATAL_FAILURE(startFullScreen(descriptors));
    expectDrawing("on the display named");
    ASSERT_NO_FATAL_FAILURE(escEnds());
}

// A server with one client slot left, which the program's toolkit takes:
// it gets full screen all the same, and draws.
TEST_P(Surroundings, OneClientSlotLeft) {
    std::vector<Display*> fillers;
    std::string name = DisplayString(screen.display);
    for (int i = 0; i < clientLimit; ++i) {
        Display* filler = XOpenDisplay(name.c_str());
        if (!filler)
            break;
        fillers.push_back(filler);
    }
    ASSERT_FALSE(fillers.empty());
    ASSERT_LT(fillers.size(), size_t(clientLimit)) << "the server takes more clients than asked";
    XCloseDisplay(fillers.back());
    fillers.pop_back();
    // Only a slot closed by the server counts as free: it has read the close
    // once a round trip of ours has been answered after it.
    XSync(screen.display, False);
    ASSERT_NO_FATAL_FAILURE(startFullScreen());
    expectDrawing("with one client slot, full screen");
    ASSERT_NO_FATAL_FAILURE(escEnds());
    for (Display* filler : fillers)
        XCloseDisplay(filler);
    std::cout << "| one client slot | " << fillers.size() << " other clients, full screen |\n";
}

// The window manager stopped and continued in bursts, as on a machine too
// busy to run it, while the program starts and a band is drawn: once it
// answers again the window is full screen and on view, never left
// minimised, and the band's pick was served.
TEST_P(Surroundings, WindowManagerStalledInBursts) {
    std::ifstream recorded(state + "/wm");
    long leader = 0;
    ASSERT_TRUE(recorded >> leader) << "no window manager recorded in " << state;
    std::atomic<bool> stalling{true};
    std::atomic<int> bursts{0};
    // The bursts are the surrounding itself, not a wait for the program.
    std::thread staller([&] {
        while (stalling) {
            ::kill(pid_t(-leader), SIGSTOP);
            sleepSeconds(0.4);
            ::kill(pid_t(-leader), SIGCONT);
            sleepSeconds(0.15);
            ++bursts;
        }
        ::kill(pid_t(-leader), SIGCONT);
    });
    struct Stop {
        std::atomic<bool>& flag;
        std::thread& thread;
        ~Stop() {
            flag = false;
            if (thread.joinable())
                thread.join();
        }
    } stop{stalling, staller};

    std::string error, seen;
    movePointer(screen.width - 1, screen.height - 1);
    monitor = {0, 0, screen.width, screen.height};
    ASSERT_TRUE(program.start(VARNHOLT_PROGRAM, VARNHOLT_TEXTURE_DIR, error)) << error;
    ASSERT_TRUE(findProgramWindow(seen)) << "no window titled \"Varnholt World\": " << seen;
    // A band over the middle of the screen, drawn while the window manager
    // stalls.
    auto viewable = [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(screen.display, window, &a) && a.map_state == IsViewable;
    };
    ASSERT_TRUE(waitUntil(viewable, windowDeadline)) << "the window never came on view";
    movePointer(screen.width / 4, screen.height / 4);
    sleepSeconds(0.1);
    XTestFakeButtonEvent(screen.display, 1, True, CurrentTime);
    XSync(screen.display, False);
    for (int step = 1; step <= 10; ++step) {
        movePointer(screen.width / 4 + step * screen.width / 20,
                    screen.height / 4 + step * screen.height / 20);
        sleepSeconds(0.05);
    }
    XTestFakeButtonEvent(screen.display, 1, False, CurrentTime);
    XSync(screen.display, False);
    // Stalled a while longer: the program's own retries meet the stalls too.
    waitUntil([&] { return bursts >= 10; }, windowDeadline, 0.1);
    int stalls = bursts;
    stalling = false;
    staller.join();

    bool full = waitUntil([&] { return coversTheScreen(seen); }, fullScreenDeadline);
    save("after-stalls");
    EXPECT_TRUE(full) << "after " << stalls << " stalls, not full screen: " << seen;
    bool banded = waitUntil(
        [&] { return program.output().find("---selecting multiple objects") != std::string::npos; },
        reactionDeadline);
    EXPECT_TRUE(banded) << "no pick line for the band; output: \"" << program.output() << "\"";
    expectDrawing("after the stalls");
    ASSERT_NO_FATAL_FAILURE(escEnds());
    std::cout << "| window manager stalled | " << stalls << " stalls, " << seen << " |\n";
}

const Desktop surroundings[] = {{"openbox", Hide::minimise, Keys::xtest}};

INSTANTIATE_TEST_SUITE_P(Openbox, Surroundings, ::testing::ValuesIn(surroundings),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.name);
                         });

// ---- a window manager that leaves the first map request unanswered ----

// As openbox does when it is stopped and continued while the requests come:
// it has read them, and acts on them only once another event wakes it. The
// test is that window manager, on a display where none runs: it passes
// every request through but the first map.
class UnansweredMap : public Surroundings {};

TEST_P(UnansweredMap, TheWindowComesOnViewOnceItsMapIsAskedAgain) {
    Display* manager = XOpenDisplay(DisplayString(screen.display));
    ASSERT_NE(manager, nullptr);
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);
    std::atomic<bool> managing{true};
    std::atomic<int> mapRequests{0};
    // The class as the first map request finds it: a window manager reads it
    // then, to match the window with its rules and the desktop's entry.
    std::string classAtMap = "(none)";
    // Its own connection, read on its own thread: the test's waits below
    // go on meanwhile.
    std::thread answering([&] {
        while (managing) {
            while (XPending(manager) > 0) {
                XEvent event;
                XNextEvent(manager, &event);
                if (event.type == MapRequest && ++mapRequests == 1) {
                    XClassHint hint{};
                    if (XGetClassHint(manager, event.xmaprequest.window, &hint)) {
                        classAtMap = std::string(hint.res_name) + "/" + hint.res_class;
                        XFree(hint.res_name);
                        XFree(hint.res_class);
                    }
                } else if (event.type == MapRequest) {
                    XMapWindow(manager, event.xmaprequest.window);
                } else if (event.type == ConfigureRequest) {
                    const XConfigureRequestEvent& request = event.xconfigurerequest;
                    XWindowChanges changes{};
                    changes.x = request.x;
                    changes.y = request.y;
                    changes.width = request.width;
                    changes.height = request.height;
                    changes.border_width = request.border_width;
                    XConfigureWindow(manager, request.window,
                                     unsigned(request.value_mask) &
                                         (CWX | CWY | CWWidth | CWHeight | CWBorderWidth),
                                     &changes);
                }
            }
            XFlush(manager);
            pollfd connection{ConnectionNumber(manager), POLLIN, 0};
            poll(&connection, 1, 50);
        }
    });
    struct Stop {
        std::atomic<bool>& flag;
        std::thread& thread;
        Display* manager;
        ~Stop() {
            flag = false;
            if (thread.joinable())
                thread.join();
            XCloseDisplay(manager);
        }
    } stop{managing, answering, manager};

    std::string error, seen;
    ASSERT_TRUE(program.start(VARNHOLT_PROGRAM, VARNHOLT_TEXTURE_DIR, error)) << error;
    ASSERT_TRUE(findProgramWindow(seen)) << "no window titled \"Varnholt World\": " << seen;
    auto viewable = [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(screen.display, window, &a) && a.map_state == IsViewable;
    };
    ASSERT_TRUE(waitUntil(viewable, windowDeadline))
        << "the window never came on view; map requests: " << mapRequests;
    managing = false;
    answering.join();
    EXPECT_GE(mapRequests, 2);
    EXPECT_EQ(classAtMap, "varnholt-world/varnholt-world");
    expectDrawing("once shown");
    ASSERT_NO_FATAL_FAILURE(escEnds());
}

const Desktop bare[] = {{"none", Hide::unmap, Keys::xtest}};

INSTANTIATE_TEST_SUITE_P(Bare, UnansweredMap, ::testing::ValuesIn(bare),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
