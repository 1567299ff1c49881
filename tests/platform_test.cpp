// The real toolkit layer in a real window: the window-size cache that the
// reshape report fills, the row flip that reads it, and the size limit the
// window manager holds the window to. Linked against the real platform
// library, not the fake the other tests use.
#include "platform/Toolkit.h"
#include "tests/PlatformTestMain.h"
#include "tests/WindowSettle.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include "platform/Monitors.h"
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {
constexpr int windowWidth = platformTestWindowWidth;
constexpr int windowHeight = platformTestWindowHeight;

}  // namespace

TEST(ToolkitWindowSize, AsksTheToolkitUntilAReportThenAnswersFromIt) {
    ASSERT_TRUE(windowSettlesAt(windowWidth, windowHeight, std::chrono::seconds(10)))
        << "the window stays " << glutGet(GLUT_WINDOW_WIDTH) << "x" << glutGet(GLUT_WINDOW_HEIGHT);
    toolkitForgetWindowSize();
    EXPECT_EQ(toolkitWindowWidth(), glutGet(GLUT_WINDOW_WIDTH));
    EXPECT_EQ(toolkitWindowHeight(), glutGet(GLUT_WINDOW_HEIGHT));
    EXPECT_EQ(toolkitWindowWidth(), windowWidth);
    EXPECT_EQ(toolkitWindowHeight(), windowHeight);

    // A report that differs from the window shows it is the report answering.
    toolkitNoteWindowSize(111, 222);
    EXPECT_EQ(toolkitWindowWidth(), 111);
    EXPECT_EQ(toolkitWindowHeight(), 222);
    EXPECT_EQ(toolkitToGlRow(22), 200);
    EXPECT_FLOAT_EQ(toolkitToGlRow(21.5f), 200.5f);

    toolkitForgetWindowSize();
    EXPECT_EQ(toolkitWindowWidth(), windowWidth);
    EXPECT_EQ(toolkitWindowHeight(), windowHeight);
    EXPECT_EQ(toolkitToGlRow(0), windowHeight);
}

// The limit goes to the window manager, which then holds a larger request
// to it; the hints the window was created with stay. Needs a window manager,
// as the tests have.
TEST(ToolkitLimitWindowSize, TheWindowManagerHoldsAResizeToIt) {
    ASSERT_TRUE(windowSettlesAt(windowWidth, windowHeight, std::chrono::seconds(10)));
    constexpr int limitWidth = 400, limitHeight = 300;
    toolkitLimitWindowSize(limitWidth, limitHeight);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(
        XGetWMNormalHints(glXGetCurrentDisplay(), glXGetCurrentDrawable(), &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_width, limitWidth);
    EXPECT_EQ(hints.max_height, limitHeight);
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & USSize);

    int widest = 0, tallest = 0;
    glutReshapeWindow(1000, 900);
    bool held = pumpUntil([&] {
        int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
        return w == limitWidth && h == limitHeight;
    });
    EXPECT_TRUE(held) << "the window is " << glutGet(GLUT_WINDOW_WIDTH) << "x"
                      << glutGet(GLUT_WINDOW_HEIGHT);
    EXPECT_LE(widest, limitWidth);
    EXPECT_LE(tallest, limitHeight);
}

// The window manager's say that nobody can see the window, as mutter and
// i3 give it, which GLUT does not pass on: set here on the real window and
// its frame by the test's own connection, as a window manager sets it, and
// read back through the watch the program starts.
TEST(ToolkitVisibility, MinimisedHiddenOrOnADesktopNotShownIsNotVisible) {
    Display* display = XOpenDisplay(DisplayString(glXGetCurrentDisplay()));
    ASSERT_NE(display, nullptr);
    Window window = glXGetCurrentDrawable();
    toolkitWatchWindow();
    auto visibilityIs = [](bool visible) {
        return pumpUntil([&] {
            toolkitTendWindow();
            return toolkitWindowVisible() == visible;
        });
    };
    ASSERT_TRUE(visibilityIs(true));

    Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    auto setWmState = [&](long state) {
        long value[2] = {state, 0};  // state, icon window
        XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        XFlush(display);
    };
    auto setDesktop = [&](Window where, const char* name, long desktop) {
        XChangeProperty(display, where, XInternAtom(display, name, False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&desktop), 1);
        XFlush(display);
    };
    Window root = DefaultRootWindow(display);
    auto onDesktop = [&](long window, long current) {
        setDesktop(root, "_NET_CURRENT_DESKTOP", current);
        setDesktop(glXGetCurrentDrawable(), "_NET_WM_DESKTOP", window);
    };
    auto setNetWmState = [&](std::vector<Atom> atoms) {
        std::vector<long> values(atoms.begin(), atoms.end());
        XChangeProperty(display, window, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values.data()),
                        static_cast<int>(values.size()));
        XFlush(display);
    };
    // clang-format off
    const struct {
        const char* step;
        std::function<void()> act;
        bool visible;
    } steps[] = {
        {"minimised: WM_STATE Iconic", [&] { setWmState(3); }, false},
        {"restored: WM_STATE Normal", [&] { setWmState(1); }, true},
        {"hidden among other states", [&] { setNetWmState({above, hidden}); }, false},
        {"other states only", [&] { setNetWmState({above}); }, true},
        {"minimised and hidden", [&] { setWmState(3); setNetWmState({hidden}); }, false},
        {"hidden only", [&] { setWmState(1); }, false},
        {"neither", [&] { setNetWmState({}); }, true},
        // A window manager that keeps the window mapped on a desktop not
        // shown (KWin with its compositing) says so only with the numbers.
        {"on a desktop not shown", [&] { onDesktop(1, 0); }, false},
        {"that desktop shown", [&] { onDesktop(1, 1); }, true},
        {"on every desktop", [&] { onDesktop(0xFFFFFFFF, 0); }, true},
        {"back on the desktop shown", [&] { onDesktop(0, 0); }, true},
    };
    // clang-format on
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        EXPECT_TRUE(visibilityIs(step.visible));
    }

    // A window inside the one the window manager framed: unmapping that one
    // leaves it mapped but not viewable, as a desktop not shown leaves a
    // window whose frame it unmaps.
    int topWindow = glutGetWindow();
    int inner = glutCreateSubWindow(topWindow, 0, 0, 10, 10);
    glutDisplayFunc(noDisplay);
    toolkitWatchWindow();
    EXPECT_TRUE(visibilityIs(true));
    XUnmapWindow(display, window);
    XFlush(display);
    EXPECT_TRUE(visibilityIs(false)) << "ancestor unmapped";
    XMapWindow(display, window);
    XFlush(display);
    EXPECT_TRUE(visibilityIs(true)) << "ancestor mapped again";
    glutDestroyWindow(inner);
    glutSetWindow(topWindow);
    XCloseDisplay(display);
}

namespace {
struct Pointer {
    int drags = 0, passives = 0, buttons = 0;
};
Pointer pointer;
void dragged(int, int) { ++pointer.drags; }
void movedFreely(int, int) { ++pointer.passives; }
void clicked(int, int, int, int) { ++pointer.buttons; }

// A pointer event of the window, sent as a client sends it.
void sendPointer(int type, unsigned button, unsigned state) {
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    XEvent event{};
    event.type = type;
    XButtonEvent& b = event.xbutton;  // motion events share the fields used here
    b.display = display;
    b.window = window;
    b.root = DefaultRootWindow(display);
    b.same_screen = True;
    b.x = b.y = 20;
    b.state = state;
    b.button = button;
    long mask = type == ButtonPress     ? ButtonPressMask
                : type == ButtonRelease ? ButtonReleaseMask
                                        : PointerMotionMask | ButtonMotionMask;
    XSendEvent(display, window, False, mask, &event);
    XFlush(display);
}
}  // namespace

// The toolkit tells a drag from a passive motion by the button bits of the
// motion's state, which it fills in itself from XInput2's mask, in the
// processor's byte order. The platform knows which buttons are held from
// the button events, so a motion while one is held is a drag whatever its
// state says.
TEST(ToolkitPointer, AMotionWhileAButtonIsHeldIsADragWhateverItsStateSays) {
    pointer = Pointer{};
    glutMouseFunc(clicked);
    glutMotionFunc(dragged);
    glutPassiveMotionFunc(movedFreely);
    const struct {
        const char* what;
        int type;  // ButtonPress, ButtonRelease or MotionNotify
        unsigned button, state;
        int drags, passives;  // counts after the event
    } steps[] = {
        {"a motion, no button held", MotionNotify, 0, 0, 0, 1},
        {"the first button pressed", ButtonPress, Button1, 0, 0, 1},
        {"a motion whose state names the button", MotionNotify, 0, Button1Mask, 1, 1},
        {"a motion whose state names none", MotionNotify, 0, 0, 2, 1},
        {"the button let go", ButtonRelease, Button1, Button1Mask, 2, 1},
        {"a motion after it", MotionNotify, 0, 0, 2, 2},
        {"the third button pressed", ButtonPress, Button3, 0, 2, 2},
        {"a motion whose state names none", MotionNotify, 0, 0, 3, 2},
        {"the third let go", ButtonRelease, Button3, Button3Mask, 3, 2},
        {"a motion after it", MotionNotify, 0, 0, 3, 3},
    };
    int buttons = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        sendPointer(step.type, step.button, step.state);
        buttons += step.type != MotionNotify;
        // The counts reached, and the button events all handled.
        EXPECT_TRUE(pumpUntil([&] {
            return pointer.drags == step.drags && pointer.passives == step.passives &&
                   pointer.buttons == buttons;
        })) << pointer.drags
            << " drags, " << pointer.passives << " passive motions";
    }
    glutMouseFunc(nullptr);
    glutMotionFunc(nullptr);
    glutPassiveMotionFunc(nullptr);
}

namespace {
int reshapedHeight = 0;
std::vector<int> reshapedHeights;
void reshaped(int, int height) {
    reshapedHeight = height;
    reshapedHeights.push_back(height);
}
}  // namespace

// A window manager's own ConfigureNotify should repeat the window's size
// (windowlab's names one 50 pixels short); the toolkit is handed the size
// the server reported instead, and lays its frames out at the real size.
TEST(ToolkitWindowSize, AWindowManagersReportDoesNotChangeTheSize) {
    ASSERT_TRUE(windowSettlesAt(windowWidth, windowHeight, std::chrono::seconds(10)));
    glutReshapeFunc(reshaped);
    reshapedHeights.clear();
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    XEvent event{};
    event.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = 7;
    event.xconfigure.y = 9;
    event.xconfigure.width = windowWidth;
    event.xconfigure.height = windowHeight - 50;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    // A real change after it, to know the report has been handled.
    glutReshapeWindow(windowWidth, windowHeight + 10);
    EXPECT_TRUE(pumpUntil([] { return reshapedHeight == windowHeight + 10; }));
    EXPECT_EQ(std::count(reshapedHeights.begin(), reshapedHeights.end(), windowHeight - 50), 0);
    EXPECT_TRUE(windowSettlesAt(windowWidth, windowHeight, std::chrono::seconds(10)));
    EXPECT_TRUE(pumpUntil([] { return reshapedHeight == windowHeight; }));
    glutReshapeFunc(nullptr);
}

// The monitor for a point or a window, on two monitors side by side of
// unequal height and a third below the first.
TEST(Monitors, APointOrAWindowBelongsOnTheMonitorThatHoldsMostOfIt) {
    const std::vector<MonitorArea> monitors = {
        {0, 0, 1024, 768, 0}, {1024, 0, 800, 600, 1}, {0, 768, 1024, 768, 2}};
    const struct {
        const char* what;
        int x, y, width, height;  // a point where width is 0
        int monitor;
    } cases[] = {
        {"a point on the first", 100, 100, 0, 0, 0},
        {"the last column of the first", 1023, 0, 0, 0, 0},
        {"the first column of the second", 1024, 0, 0, 0, 1},
        {"below the shorter second: the nearest", 1500, 700, 0, 0, 1},
        {"off every monitor to the left", -50, 900, 0, 0, 2},
        {"a window mostly on the second", 900, 0, 800, 600, 1},
        {"the whole desktop: the first holds most", 0, 0, 1824, 768, 0},
        {"a window off every monitor: its centre's nearest", 2000, 100, 100, 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MonitorArea& chosen =
            c.width == 0 ? monitorAt(monitors, c.x, c.y)
                         : monitorMostCovering(monitors, c.x, c.y, c.width, c.height);
        EXPECT_EQ(chosen.index, c.monitor);
    }
}

// With one monitor, the screen the program lays itself out in is the X
// screen, as ever.
TEST(ToolkitScreen, OneMonitorIsTheWholeScreen) {
    Display* display = glXGetCurrentDisplay();
    EXPECT_EQ(toolkitScreenWidth(), DisplayWidth(display, DefaultScreen(display)));
    EXPECT_EQ(toolkitScreenHeight(), DisplayHeight(display, DefaultScreen(display)));
}

TEST(ToolkitClock, NeverRunsBackwards) {
    std::int64_t previous = toolkitClockMs();
    for (int i = 0; i < 1000; ++i) {
        std::int64_t now = toolkitClockMs();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

int main(int argc, char** argv) {
    return runPlatformTests(argc, argv, "Varnholt World platform tests");
}
