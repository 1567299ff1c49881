// Monitors: the rectangles of the X screen that each monitor shows, and the
// one the program's window belongs on. Inside the platform floor only: the
// floors above see a monitor as the screen (toolkitScreenWidth and
// toolkitScreenHeight).
#pragma once

#include <X11/Xlib.h>

#include <vector>

struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;  // root window pixels
    int index = -1;                           // the desktop conventions' monitor number; -1 none
};

// The monitors as the X server names them (Xinerama heads, which RandR
// serves as well); the whole screen as one where it names none.
std::vector<MonitorArea> monitorsOf(Display* display);
// The monitor that holds the point; the nearest where none does. The list
// is not empty.
const MonitorArea& monitorAt(const std::vector<MonitorArea>& monitors, int x, int y);
// The monitor that shows most of the rectangle; the one that holds its
// centre where none shows any of it.
const MonitorArea& monitorMostCovering(const std::vector<MonitorArea>& monitors, int x, int y,
                                       int width, int height);
// The monitor under the pointer, where a user starting the program looks.
MonitorArea pointerMonitor(Display* display);

// The monitor the window belongs on, as the window set-up and the watch on
// the window last chose it; empty (width 0) before either has.
MonitorArea& windowMonitor();

// The platform's own X connection (platform/WindowManager.cpp), beside the
// toolkit's, on the display named (the toolkit's, or DISPLAY when null);
// opened at the first call, null when it cannot be. Errors on it are races
// with windows that go, and are let pass.
Display* ownConnection(const char* displayName);
