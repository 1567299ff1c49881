// Toolkit: the real answers, from GLUT, Xlib and the standard library.
#include "platform/Toolkit.h"
#include "platform/Monitors.h"
#include "platform/XConnection.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {
// Last size the toolkit reported to the reshape callback; 0 until it has.
int reportedWidth = 0;
int reportedHeight = 0;
bool sizeReported = false;
}  // namespace

void toolkitNoteWindowSize(int width, int height) {
    reportedWidth = width;
    reportedHeight = height;
    sizeReported = true;
}

void toolkitForgetWindowSize() { sizeReported = false; }

int toolkitWindowWidth() { return sizeReported ? reportedWidth : glutGet(GLUT_WINDOW_WIDTH); }

int toolkitWindowHeight() { return sizeReported ? reportedHeight : glutGet(GLUT_WINDOW_HEIGHT); }

namespace {
// What the program lays itself out in is the monitor its window covers, not
// the whole X screen, which spans every monitor side by side. Before the
// window is there, that is the monitor the user is at: the pointer's.
const MonitorArea& screenMonitor() {
    MonitorArea& monitor = windowMonitor();
    if (monitor.width > 0)
        return monitor;
    // Asked on the toolkit's own connection, whichever display it opened.
    if (Display* display = toolkitDisplay())
        monitor = pointerMonitor(display);
    else
        monitor = {0, 0, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT), -1};
    return monitor;
}
}  // namespace

int toolkitScreenWidth() { return screenMonitor().width; }

int toolkitScreenHeight() { return screenMonitor().height; }

std::int64_t toolkitClockMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void toolkitWarpPointer(int x, int y) { glutWarpPointer(x, y); }

void toolkitSetCursor(int shape) { glutSetCursor(shape); }

void toolkitResizeWindow(int width, int height) { glutReshapeWindow(width, height); }

void changeNormalHints(Display* display, Window window, void (*change)(XSizeHints&, const void*),
                       const void* context) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, hints, &supplied))
        hints->flags = 0;
    change(*hints, context);
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

// GLUT has no word for a size limit, so the hint goes to the window through
// Xlib. The window's other size hints (the position and size it was created
// with) are kept. The current GL drawable is the window GLUT made current.
void toolkitLimitWindowSize(int width, int height) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display || window == None || width <= 0 || height <= 0)
        return;
    struct Limit {
        int width, height;
    } limit{width, height};
    changeNormalHints(
        display, window,
        [](XSizeHints& hints, const void* context) {
            const Limit& l = *static_cast<const Limit*>(context);
            hints.flags |= PMaxSize;
            hints.max_width = l.width;
            hints.max_height = l.height;
        },
        &limit);
    XFlush(display);
}

// Asked before every frame, so one geometry request rather than GLUT's
// query for each dimension.
void toolkitServerWindowSize(int& width, int& height) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    Window root;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (display && window != None &&
        XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth)) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return;
    }
    width = glutGet(GLUT_WINDOW_WIDTH);
    height = glutGet(GLUT_WINDOW_HEIGHT);
}

namespace {
std::string classInstance, className;
}  // namespace

// GLUT sets no class, so the desktop could not tell our window from any
// other; Xlib names it.
void toolkitSetWindowClass(const char* instance, const char* windowClass) {
    classInstance = instance;
    className = windowClass;
}

// On the window before its first map: a window manager reads the class as
// it takes the window over (its rules by class, a desktop's match with the
// entry that started the program), and the toolkit maps as it creates.
void classBeforeMap(Display* display, Window window) {
    if (className.empty())
        return;
    // Xlib's field types are not const; it only reads them.
    XClassHint hint{const_cast<char*>(classInstance.c_str()), const_cast<char*>(className.c_str())};
    XSetClassHint(display, window, &hint);
}

void toolkitExit(int status) { std::exit(status); }
