// Keys and focus: the X event behind each key and button callback, its
// modifiers as the user means them, every physical key release, and the loss
// of the keyboard focus, none of which GLUT reports as they are.
#include "platform/Toolkit.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
XKeyEvent currentKey{};  // the last key event the toolkit took from X
bool keyKnown = false;
unsigned inputState = 0;  // the modifier state of the last key, button or motion event
bool inputKnown = false;
void (*focusLost)() = nullptr;
void (*keyReleased)(int keyCode) = nullptr;

Bool anyEvent(Display*, XEvent*, XPointer) { return True; }

void noteEvent(const XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        currentKey = event.xkey;
        keyKnown = true;
        inputState = event.xkey.state;
        inputKnown = true;
        // Before the toolkit sees it: the toolkit drops a release that gives
        // no character it knows, such as `]` let go after a switch to a
        // Cyrillic group, and the key would stay held for good.
        if (event.type == KeyRelease && keyReleased)
            keyReleased(static_cast<int>(event.xkey.keycode));
        break;
    case ButtonPress:
    case ButtonRelease:
        inputState = event.xbutton.state;
        inputKnown = true;
        break;
    case MotionNotify:
        inputState = event.xmotion.state;
        inputKnown = true;
        break;
    case FocusOut:
        // Moving into a window of our own would be NotifyInferior; we have
        // none, so every other report means the keys now go elsewhere,
        // including to a grab by the window manager.
        if (event.xfocus.detail != NotifyInferior && focusLost)
            focusLost();
        break;
    default: break;
    }
}

// The character `event` gives with the modifiers in `dropped` left out, -1
// when it gives none.
int characterWithout(XKeyEvent event, unsigned dropped) {
    event.state &= ~dropped;
    char text[8];
    KeySym keysym = NoSymbol;
    int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    return length > 0 ? static_cast<unsigned char>(text[0]) : -1;
}
}  // namespace

// GLUT takes every event through XNextEvent and calls the key callbacks
// while it handles the event it took last, so the program's own definition,
// which the dynamic linker prefers to Xlib's, sees each event just before
// GLUT does. XIfEvent with a predicate that takes anything is XNextEvent:
// it flushes, blocks until an event is there, and removes the first one.
// Every connection of the process reads through here, the window watch's
// own among them (platform/WindowManager.cpp); only the toolkit's, the one
// its GL context is current on, carries the key and focus events noted.
extern "C" int XNextEvent(Display* display, XEvent* event) {
    int result = XIfEvent(display, event, anyEvent, nullptr);
    if (display == glXGetCurrentDisplay())
        noteEvent(*event);
    return result;
}

// The toolkit counts CapsLock as SHIFT and passes the bits of NumLock, the
// Super keys and AltGr on, so a digit typed with ALT under NumLock or
// CapsLock was never exactly ALT. Only the three keys the user holds count;
// the keyboard group lives in bits of its own and never shows here. ALT is
// the first modifier, as in every X keymap and as the toolkit reads it.
int toolkitModifiers() {
    if (!inputKnown)
        return glutGetModifiers();
    int mask = 0;
    if (inputState & ShiftMask)
        mask |= GLUT_ACTIVE_SHIFT;
    if (inputState & ControlMask)
        mask |= GLUT_ACTIVE_CTRL;
    if (inputState & Mod1Mask)
        mask |= GLUT_ACTIVE_ALT;
    return mask;
}

int toolkitKeyCode() { return keyKnown ? static_cast<int>(currentKey.keycode) : 0; }

int toolkitKeyWithoutCtrl() { return keyKnown ? characterWithout(currentKey, ControlMask) : -1; }

int toolkitKeyWithoutShift() { return keyKnown ? characterWithout(currentKey, ShiftMask) : -1; }

void toolkitKeyReleaseFunc(void (*callback)(int keyCode)) { keyReleased = callback; }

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
