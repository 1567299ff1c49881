// WindowWatch: the full-screen and visibility policy, free of X.
#include "platform/WindowWatch.h"

#include <algorithm>

namespace {

long overlap(int a0, int aLength, int b0, int bLength) {
    long low = std::max(a0, b0);
    long high = std::min(static_cast<long>(a0) + aLength, static_cast<long>(b0) + bLength);
    return std::max(0L, high - low);
}

// A window manager that hides a window by moving it away (dwm's tags,
// vtwm's panning) leaves it on no monitor at all; nobody sees it there.
bool onSomeMonitor(const WindowRecord& r) {
    if (r.monitors.empty() || r.width <= 0 || r.height <= 0)
        return true;
    for (const MonitorArea& m : r.monitors)
        if (overlap(r.x, r.width, m.x, m.width) * overlap(r.y, r.height, m.y, m.height) > 0)
            return true;
    return false;
}

bool covers(const WindowRecord& r, const MonitorArea& m) {
    return r.x == m.x && r.y == m.y && r.width == m.width && r.height == m.height;
}

// A desktop number says "not shown" only where both numbers name desktops
// that exist: matchbox names desktop 1 of one, and shows the window.
bool onAnotherDesktop(const WindowRecord& r) {
    if (r.windowDesktop == allDesktops || r.currentDesktop == allDesktops ||
        r.windowDesktop == r.currentDesktop)
        return false;
    return r.desktopCount == 0 ||
           (r.windowDesktop < r.desktopCount && r.currentDesktop < r.desktopCount);
}

// Once the layout has settled: a granted full screen names the monitor it
// covers, one laid out wrong is asked again, one never granted is asked
// for; where nobody grants full screen, the client area is laid over the
// window's monitor. A window the manager has put away is left where it is.
void lookAtLayout(WindowRecord& r, WatchAction& a, const MonitorArea& windowMonitor) {
    if (!r.fullScreenWanted || !r.mapped || !r.viewable ||
        (r.managerThere && (r.iconic || r.hidden)) || !onSomeMonitor(r))
        return;
    if (r.managerThere && r.managerGrants) {
        if (!r.managed)
            return;
        if (r.fullScreenNamed) {
            r.granted = true;
            for (const MonitorArea& m : r.monitors)
                if (covers(r, m)) {
                    a.monitorChosen = true;
                    a.monitor = m;
                    return;
                }
            if (r.triesLeft > 0) {
                r.triesLeft--;
                a.askAgain = true;
            }
        } else if (!r.granted && r.triesLeft > 0) {
            // Named before the map and not honoured, or dropped at a
            // withdraw: the standard request, once the window is managed.
            r.triesLeft--;
            r.asked = true;
            a.askFullScreen = true;
        }
        // Taken out of full screen once granted, by the user or through the
        // manager, the window stays as they left it.
        return;
    }
    if (covers(r, windowMonitor) || r.triesLeft <= 0)
        return;
    r.triesLeft--;
    // The last try, after moves that did not take: where the window is, the
    // rest of the monitor.
    bool inside = r.x >= windowMonitor.x && r.y >= windowMonitor.y &&
                  r.x < windowMonitor.x + windowMonitor.width &&
                  r.y < windowMonitor.y + windowMonitor.height;
    if (r.triesLeft == 0 && r.requested && inside)
        a.fitMonitor = true;
    else
        a.coverMonitor = true;
}

}  // namespace

bool watchedWindowVisible(const WindowRecord& r) {
    // What a window manager says counts only while it is there to say it:
    // one that went leaves a stale Iconic behind.
    bool byManager = r.managerThere && (r.iconic || r.hidden || onAnotherDesktop(r));
    return !byManager && r.viewable && (!r.mapped || onSomeMonitor(r));
}

WatchStep decideWatch(const WindowRecord& record, const WatchEvent& event,
                      const MonitorArea& windowMonitor) {
    WatchStep step{record, {}};
    WindowRecord& r = step.record;
    WatchAction& a = step.action;
    bool afresh = event.started || event.managerArrived || event.remapped;
    if (event.managerLeft) {
        // Nobody keeps the state it named; a manager that starts later would
        // act on it (a stale Iconic would minimise the window again).
        a.forgetManager = true;
        r.managed = r.iconic = r.hidden = r.fullScreenNamed = false;
        r.windowDesktop = allDesktops;
        afresh = true;
    }
    if (afresh) {
        r.asked = r.granted = false;
        r.triesLeft = layoutTries;
        r.requested = false;
    }
    if (afresh || event.layoutChanged || event.stateChanged)
        r.layoutAtMs = event.nowMs + layoutSettleMs;
    if (r.layoutAtMs != 0 && event.nowMs >= r.layoutAtMs) {
        r.layoutAtMs = 0;
        lookAtLayout(r, a, windowMonitor);
    }
    a.visible = watchedWindowVisible(r);
    return step;
}
