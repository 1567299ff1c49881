// Monitors: Xinerama's heads, and the choice among them.
#include "platform/Monitors.h"

#include <X11/extensions/Xinerama.h>

#include <algorithm>
#include <climits>

// Reads the monitor rectangles from Xinerama and picks one by point, by covered area or by pointer
// position. The list built here always has at least one entry, which the choosers need, as they
// start from or fall back on its front. monitorAt and monitorMostCovering return a reference into
// the caller's list, so that list must outlive the result; pointerMonitor returns a copy because
// its list is local.
std::vector<MonitorArea> monitorsOf(Display* display) {
    std::vector<MonitorArea> monitors;
    int event = 0, error = 0, count = 0;
    if (XineramaQueryExtension(display, &event, &error) && XineramaIsActive(display)) {
        XineramaScreenInfo* heads = XineramaQueryScreens(display, &count);
        for (int i = 0; heads && i < count; ++i)
            if (heads[i].width > 0 && heads[i].height > 0)
                monitors.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height,
                                    heads[i].screen_number});
        if (heads)
            XFree(heads);
    }
    // Also reached when Xinerama is active but gives no heads, or only heads of zero size.
    if (monitors.empty()) {
        Screen* screen = DefaultScreenOfDisplay(display);
        monitors.push_back({0, 0, WidthOfScreen(screen), HeightOfScreen(screen), -1});
    }
    return monitors;
}

namespace {
// How far a point lies outside a monitor, in the larger of the two axes.
long distanceTo(const MonitorArea& m, int x, int y) {
    // The last column inside is x + width - 1: for a monitor at 0, 1920 wide, 1919 gives 0 and
    // 1920 gives 1.
    long dx = x < m.x ? m.x - x : (x >= m.x + m.width ? x - (m.x + m.width - 1) : 0);
    long dy = y < m.y ? m.y - y : (y >= m.y + m.height ? y - (m.y + m.height - 1) : 0);
    return std::max(dx, dy);
}

long overlap(int a0, int aLength, int b0, int bLength) {
    // Spans 0+100 and 80+100 share 20; disjoint ones would go negative, hence the floor of 0.
    long low = std::max(a0, b0);
    long high = std::min(static_cast<long>(a0) + aLength, static_cast<long>(b0) + bLength);
    return std::max(0L, high - low);
}
}  // namespace

const MonitorArea& monitorAt(const std::vector<MonitorArea>& monitors, int x, int y) {
    const MonitorArea* best = &monitors.front();
    long bestDistance = LONG_MAX;
    for (const MonitorArea& monitor : monitors) {
        long distance = distanceTo(monitor, x, y);
        // Strictly less, so the earlier monitor wins a tie, as with mirrored heads.
        if (distance < bestDistance) {
            best = &monitor;
            bestDistance = distance;
        }
    }
    return *best;
}

const MonitorArea& monitorMostCovering(const std::vector<MonitorArea>& monitors, int x, int y,
                                       int width, int height) {
    const MonitorArea* best = nullptr;
    long bestArea = 0;
    for (const MonitorArea& m : monitors) {
        long area = overlap(x, width, m.x, m.width) * overlap(y, height, m.y, m.height);
        // Starting from 0 leaves best null when nothing overlaps.
        if (area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    return best ? *best : monitorAt(monitors, x + width / 2, y + height / 2);
}

MonitorArea pointerMonitor(Display* display) {
    std::vector<MonitorArea> monitors = monitorsOf(display);
    Window root = None, child = None;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // False means the pointer is on another X screen.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX,
                       &windowY, &mask))
        return monitors.front();
    return monitorAt(monitors, x, y);
}

MonitorArea& windowMonitor() {
    static MonitorArea chosen;
    return chosen;
}
