// Keys and focus: the X key event behind each key callback, and the loss of
// the keyboard focus, which GLUT has no callback for.
#include "platform/Toolkit.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
XKeyEvent currentKey{};  // the last key event the toolkit took from X
bool keyKnown = false;
void (*focusLost)() = nullptr;

Bool anyEvent(Display*, XEvent*, XPointer) { return True; }

void noteEvent(const XEvent& event) {
    if (event.type == KeyPress || event.type == KeyRelease) {
        currentKey = event.xkey;
        keyKnown = true;
    } else if (event.type == FocusOut && event.xfocus.detail != NotifyInferior && focusLost) {
        // Moving into a window of our own would be NotifyInferior; we have
        // none, so every other report means the keys now go elsewhere,
        // including to a grab by the window manager.
        focusLost();
    }
}
}  // namespace

// GLUT takes every event through XNextEvent and calls the key callbacks
// while it handles the event it took last, so the program's own definition,
// which the dynamic linker prefers to Xlib's, sees each event just before
// GLUT does. XIfEvent with a predicate that takes anything is XNextEvent:
// it flushes, blocks until an event is there, and removes the first one.
extern "C" int XNextEvent(Display* display, XEvent* event) {
    int result = XIfEvent(display, event, anyEvent, nullptr);
    noteEvent(*event);
    return result;
}

int toolkitKeyCode() { return keyKnown ? static_cast<int>(currentKey.keycode) : 0; }

int toolkitKeyWithoutCtrl() {
    if (!keyKnown)
        return -1;
    XKeyEvent plain = currentKey;
    plain.state &= ~static_cast<unsigned>(ControlMask);
    char text[8];
    KeySym keysym = NoSymbol;
    int length = XLookupString(&plain, text, sizeof text, &keysym, nullptr);
    return length > 0 ? static_cast<unsigned char>(text[0]) : -1;
}

// GLUT selects no focus events on its window; the focus events it then
// receives it passes over, after XNextEvent above has seen them.
void toolkitFocusLostFunc(void (*callback)()) {
    focusLost = callback;
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    XWindowAttributes attributes;
    if (!display || window == None || !XGetWindowAttributes(display, window, &attributes))
        return;
    XSelectInput(display, window, attributes.your_event_mask | FocusChangeMask);
    XFlush(display);
}
