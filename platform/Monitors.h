// Monitors: the rectangles of the X screen that each monitor shows, and the
// one the program's window belongs on. Inside the platform floor only: the
// floors above see a monitor as the screen (toolkitScreenWidth and
// toolkitScreenHeight).
#pragma once

#include "platform/WindowWatch.h"

#include <X11/Xlib.h>

#include <vector>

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
