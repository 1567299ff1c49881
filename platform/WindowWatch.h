// WindowWatch: what the window manager does with the program's window, as
// one record, and what the program does about it, as one pure function of
// that record and what was just read. No X here: platform/WindowManager.cpp
// reads the X server into the record and carries the actions out, and the
// model test drives the same function with a row per window manager.
#pragma once

#include <cstdint>
#include <vector>

struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;  // root window pixels
    int index = -1;                           // the desktop conventions' monitor number; -1 none
};

// _NET_WM_DESKTOP's value for a window shown on every desktop; also "not
// named" for the desktop numbers below.
constexpr unsigned long allDesktops = 0xFFFFFFFF;

struct WindowRecord {
    // ---- what the X server and the window manager say, as last read ----
    bool managerThere = false;     // its check window lives, or the window sits in a frame
    bool managerGrants = false;    // it offers _NET_WM_STATE_FULLSCREEN
    bool managed = false;          // it has named the window's WM_STATE, or framed it
    bool iconic = false;           // WM_STATE Iconic: minimised
    bool hidden = false;           // _NET_WM_STATE_HIDDEN
    bool fullScreenNamed = false;  // _NET_WM_STATE_FULLSCREEN on the window
    unsigned long windowDesktop = allDesktops;  // _NET_WM_DESKTOP
    unsigned long currentDesktop = allDesktops;
    unsigned long desktopCount = 0;  // _NET_NUMBER_OF_DESKTOPS; 0 when not named
    bool mapped = true;              // the window itself
    bool viewable = true;            // it and every frame above it mapped
    // The client area on the root window, from the server's own geometry:
    // what a window manager reports about it can be wrong.
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<MonitorArea> monitors;

    // ---- what the program has done about it ----
    bool fullScreenWanted = false;
    bool asked = false;           // full screen asked of this manager since it last took the window
    bool granted = false;         // this manager has shown the window full screen since then
    int triesLeft = 0;            // layouts still mended before the manager is let be
    std::int64_t layoutAtMs = 0;  // when the layout is looked at; 0: nothing to look at
    // Where coverMonitor last asked the window to go, to correct by as
    // much as a framing manager missed.
    bool requested = false;
    int requestedX = 0, requestedY = 0;
};

// What was read since the last step; several can come in one tick.
struct WatchEvent {
    std::int64_t nowMs = 0;
    bool started = false;         // the watch begins
    bool managerArrived = false;  // a window manager came (or another replaced it)
    bool managerLeft = false;     // the one there went
    bool remapped = false;        // the window was unmapped and is mapped again
    bool layoutChanged = false;   // moved, resized, reframed, or the monitors changed
    bool stateChanged = false;    // a property of the window or the root
};

// What the X side does, in this order.
struct WatchAction {
    bool forgetManager = false;  // drop the state left by one that went; map the window
    bool askFullScreen = false;  // _NET_WM_STATE add FULLSCREEN
    bool askAgain = false;       // remove and add it, to have the manager lay it out again
    bool coverMonitor = false;   // move and resize the client area over the window's monitor
    // Resize the client area, where it is, to the part of the window's
    // monitor from there on: a manager that will not let it go higher
    // (windowlab, below its bar) still leaves all of it on the monitor.
    bool fitMonitor = false;
    bool monitorChosen = false;  // the window's monitor is now `monitor`
    MonitorArea monitor;
    bool visible = true;  // anyone can see the window
};

struct WatchStep {
    WindowRecord record;
    WatchAction action;
};

// A layout unchanged this long is taken as the window manager's final one;
// some pass through others on the way.
constexpr std::int64_t layoutSettleMs = 500;
// A window manager that keeps laying the window out otherwise is let be.
constexpr int layoutTries = 3;

// Whether anyone can see the window as the record has it.
bool watchedWindowVisible(const WindowRecord& record);

// The decision: the record as it is after `event`, and what to do.
// `windowMonitor` is the monitor the window belongs on.
WatchStep decideWatch(const WindowRecord& record, const WatchEvent& event,
                      const MonitorArea& windowMonitor);
