// The window watch's decision, without X: a row per thing a window manager
// does with the program's window, and what the program must do about it.
// The record is what platform/WindowManager.cpp reads from the server; the
// desktop matrix shows the same end to end.
#include "platform/WindowWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const MonitorArea screen{0, 0, 1024, 768, -1};

// A window manager that grants full screen and has: the window named full
// screen, managed, over its one monitor, its layout due to be looked at.
WindowRecord grantedFullScreen() {
    WindowRecord r;
    r.managerThere = r.managerGrants = r.managed = true;
    r.fullScreenNamed = true;
    r.fullScreenWanted = true;
    r.x = screen.x;
    r.y = screen.y;
    r.width = screen.width;
    r.height = screen.height;
    r.monitors = {screen};
    r.triesLeft = layoutTries;
    return r;
}

void place(WindowRecord& r, int x, int y, int width, int height) {
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
}

enum class Happens {
    tick,
    started,
    layoutChanged,
    stateChanged,
    managerArrived,
    managerLeft,
    remapped
};

// What the program does, as bits; nothing, and the window shown, is 0.
constexpr unsigned nothing = 0;
constexpr unsigned forget = 1;    // drops the state a manager that went left
constexpr unsigned ask = 2;       // asks for full screen
constexpr unsigned askAgain = 4;  // removes and adds full screen
constexpr unsigned cover = 8;     // lays the client area over its monitor
constexpr unsigned hidden = 16;   // counts the window as not seen
constexpr unsigned fit = 32;      // fits the client area into the monitor where it is

std::string describe(unsigned does) {
    std::string text;
    const char* names[] = {"forget", "ask", "askAgain", "cover", "hidden", "fit"};
    for (unsigned bit = 0; bit < 6; ++bit)
        if (does & (1u << bit))
            text += std::string(text.empty() ? "" : " + ") + names[bit];
    return text.empty() ? "nothing" : text;
}

struct Row {
    const char* what;
    std::function<void(WindowRecord&)> setUp;  // from grantedFullScreen()
    Happens happens;
    unsigned expected;  // the bits above
};

// What the program does at the event and once the layout has settled
// after it, the two steps' actions together; visible as after the second.
unsigned runRow(const Row& row) {
    WindowRecord record = grantedFullScreen();
    row.setUp(record);
    constexpr std::int64_t at = 100000;
    WatchEvent event;
    event.nowMs = at;
    event.started = row.happens == Happens::started;
    event.layoutChanged = row.happens == Happens::layoutChanged;
    event.stateChanged = row.happens == Happens::stateChanged;
    event.managerArrived = row.happens == Happens::managerArrived;
    event.managerLeft = row.happens == Happens::managerLeft;
    event.remapped = row.happens == Happens::remapped;
    if (row.happens == Happens::tick)
        record.layoutAtMs = at;  // a layout due now, nothing new read
    WatchStep first = decideWatch(record, event, screen);
    WatchEvent settled;
    settled.nowMs = at + layoutSettleMs;
    WatchStep second = decideWatch(first.record, settled, screen);
    unsigned seen = second.action.visible ? nothing : hidden;
    for (const WatchAction* a : {&first.action, &second.action})
        seen |= (a->forgetManager ? forget : nothing) | (a->askFullScreen ? ask : nothing) |
                (a->askAgain ? askAgain : nothing) | (a->coverMonitor ? cover : nothing) |
                (a->fitMonitor ? fit : nothing);
    return seen;
}

const Row rows[] = {
    {"granted, over its monitor: nothing to do", [](WindowRecord&) {}, Happens::started, nothing},
    {"twm's stale Iconic, left by a twm that has gone, does not hide it",
     [](WindowRecord& r) {
         r.managerThere = r.managerGrants = false;
         r.iconic = true;
     },
     Happens::managerLeft, forget},
    {"twm minimises it: hidden, and not laid out",
     [](WindowRecord& r) {
         r.managerGrants = r.fullScreenNamed = false;
         r.iconic = true;
         place(r, 0, 0, 400, 300);
     },
     Happens::stateChanged, hidden},
    {"awesome's first layout at (0, 24): asked again",
     [](WindowRecord& r) { place(r, 0, 24, 1024, 744); }, Happens::started, askAgain},
    {"fluxbox starts while the window is shown, below its title bar: asked",
     [](WindowRecord& r) {
         r.fullScreenNamed = false;
         place(r, 1, 22, 1024, 746);
     },
     Happens::managerArrived, ask},
    {"a manager that leaves a framed window: forgotten, and the window covers its monitor",
     [](WindowRecord& r) {
         r.managerThere = r.managerGrants = false;
         place(r, 1, 22, 1024, 746);
     },
     Happens::managerLeft, forget | cover},
    {"matchbox's desktop 1 where there is one desktop: shown",
     [](WindowRecord& r) {
         r.windowDesktop = 1;
         r.currentDesktop = 0;
         r.desktopCount = 1;
     },
     Happens::stateChanged, nothing},
    {"no current desktop named: shown",
     [](WindowRecord& r) {
         r.windowDesktop = 2;
         r.desktopCount = 4;
     },
     Happens::stateChanged, nothing},
    {"another desktop that exists: hidden",
     [](WindowRecord& r) {
         r.windowDesktop = 1;
         r.currentDesktop = 0;
         r.desktopCount = 2;
     },
     Happens::stateChanged, hidden},
    {"dwm's other tag, the window moved wholly off: hidden, not moved back",
     [](WindowRecord& r) { place(r, -2048, 0, 1024, 768); }, Happens::layoutChanged, hidden},
    {"vtwm panned away, no full screen offered: hidden, not moved back",
     [](WindowRecord& r) {
         r.managerGrants = r.fullScreenNamed = false;
         place(r, 1024, 0, 1024, 768);
     },
     Happens::layoutChanged, hidden},
    {"vtwm panned back: drawing, nothing to mend",
     [](WindowRecord& r) { r.managerGrants = r.fullScreenNamed = false; }, Happens::layoutChanged,
     nothing},
    {"half off its monitor: shown, and laid over it where nobody grants full screen",
     [](WindowRecord& r) {
         r.managerGrants = r.fullScreenNamed = false;
         place(r, 512, 0, 1024, 768);
     },
     Happens::layoutChanged, cover},
    {"openbox drops FULLSCREEN at a withdraw and maps it framed: asked again",
     [](WindowRecord& r) {
         r.granted = true;
         r.fullScreenNamed = false;
         place(r, 1, 22, 1022, 745);
     },
     Happens::remapped, ask},
    {"taken out of full screen by the user once granted: left as it is",
     [](WindowRecord& r) {
         r.granted = true;
         r.fullScreenNamed = false;
         place(r, 100, 100, 640, 480);
     },
     Happens::layoutChanged, nothing},
    {"subtle ignores the state named before the map: asked once managed",
     [](WindowRecord& r) {
         r.fullScreenNamed = false;
         place(r, 2, 18, 1020, 748);
     },
     Happens::started, ask},
    {"not managed yet: nothing asked",
     [](WindowRecord& r) {
         r.managed = r.fullScreenNamed = false;
         place(r, 50, 50, 1024, 768);
     },
     Happens::started, nothing},
    {"windowlab offers no full screen, places it at y = 50: laid over its monitor",
     [](WindowRecord& r) {
         r.managerGrants = false;
         place(r, 0, 50, 1024, 768);
     },
     Happens::started, cover},
    {"no window manager, the window at (50, 50): laid over its monitor",
     [](WindowRecord& r) {
         r.managerThere = r.managerGrants = r.managed = r.fullScreenNamed = false;
         place(r, 50, 50, 1024, 768);
     },
     Happens::started, cover},
    {"windowlab keeps it below its bar whatever it is asked: the last try fits it in",
     [](WindowRecord& r) {
         r.managerGrants = false;
         r.triesLeft = 1;
         r.requested = true;
         place(r, 0, 50, 1024, 768);
     },
     Happens::layoutChanged, fit},
    {"a manager that keeps moving it, the tries spent: let be",
     [](WindowRecord& r) {
         r.managerGrants = false;
         r.triesLeft = 0;
         place(r, 0, 50, 1024, 768);
     },
     Happens::layoutChanged, nothing},
    {"minimised by a manager that grants full screen: hidden, nothing asked",
     [](WindowRecord& r) {
         r.iconic = true;
         r.fullScreenNamed = false;
     },
     Happens::stateChanged, hidden},
    {"a frame above it unmapped (a desktop not shown): hidden",
     [](WindowRecord& r) { r.viewable = false; }, Happens::stateChanged, hidden},
    {"full screen not wanted: never laid out",
     [](WindowRecord& r) {
         r.fullScreenWanted = r.managerGrants = r.fullScreenNamed = false;
         place(r, 50, 50, 640, 480);
     },
     Happens::started, nothing},
};

TEST(WindowWatchModel, EachWindowManagerBehaviourGetsItsAction) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(describe(runRow(row)), describe(row.expected));
    }
}

// A layout still changing is not looked at; once it has held still for
// the settle time, it is, once.
TEST(WindowWatchModel, ALayoutIsLookedAtOnceItHasSettled) {
    WindowRecord r = grantedFullScreen();
    place(r, 0, 24, 1024, 744);
    WatchEvent moved;
    moved.nowMs = 1000;
    moved.layoutChanged = true;
    WatchStep s = decideWatch(r, moved, screen);
    EXPECT_FALSE(s.action.askAgain);
    moved.nowMs = 1000 + layoutSettleMs - 1;
    s = decideWatch(s.record, moved, screen);
    EXPECT_FALSE(s.action.askAgain) << "a new change starts the wait again";
    WatchEvent tick;
    tick.nowMs = moved.nowMs + layoutSettleMs - 1;
    s = decideWatch(s.record, tick, screen);
    EXPECT_FALSE(s.action.askAgain);
    tick.nowMs += 1;
    s = decideWatch(s.record, tick, screen);
    EXPECT_TRUE(s.action.askAgain);
    tick.nowMs += 1;
    EXPECT_FALSE(decideWatch(s.record, tick, screen).action.askAgain);
}

// A manager that lays the window out wrong each time is asked a few times,
// then let be; one that arrives afresh is given the tries again.
TEST(WindowWatchModel, TriesRunOutAndComeBackWithANewManager) {
    WindowRecord r = grantedFullScreen();
    place(r, 0, 24, 1024, 744);
    std::int64_t now = 0;
    int asked = 0;
    for (int i = 0; i < 2 * layoutTries; ++i) {
        WatchEvent moved;
        moved.nowMs = now += 10;
        moved.layoutChanged = true;
        r = decideWatch(r, moved, screen).record;
        WatchEvent settled;
        settled.nowMs = now += layoutSettleMs;
        WatchStep s = decideWatch(r, settled, screen);
        asked += s.action.askAgain;
        r = s.record;
    }
    EXPECT_EQ(asked, layoutTries);
    WatchEvent arrived;
    arrived.nowMs = now += 10;
    arrived.managerArrived = true;
    r = decideWatch(r, arrived, screen).record;
    WatchEvent settled;
    settled.nowMs = now + layoutSettleMs;
    EXPECT_TRUE(decideWatch(r, settled, screen).action.askAgain);
}

// Several monitors: the full screen granted names the one it covers.
TEST(WindowWatchModel, AGrantedFullScreenNamesTheMonitorItCovers) {
    WindowRecord r = grantedFullScreen();
    const MonitorArea left{0, 0, 1024, 768, 0}, right{1024, 0, 1280, 1024, 1};
    r.monitors = {left, right};
    place(r, 1024, 0, 1280, 1024);
    r.layoutAtMs = 5;
    WatchEvent tick;
    tick.nowMs = 5;
    WatchStep s = decideWatch(r, tick, left);
    EXPECT_TRUE(s.action.monitorChosen);
    EXPECT_EQ(s.action.monitor.index, 1);
    EXPECT_FALSE(s.action.askAgain);
    EXPECT_TRUE(s.action.visible);
}

}  // namespace
