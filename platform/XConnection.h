// XConnection: the toolkit's X connection, and the hand-overs between the
// Xlib functions the platform floor replaces (platform/XlibHooks.cpp) and
// the parts of the floor that act on them. Inside the platform floor only.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The connection glutInit opened, on its `-display` or DISPLAY as the
// toolkit chose; null before glutInit. Every request of the program goes
// there, or to a connection opened on its name.
Display* toolkitDisplay();
// Set while the watch opens a connection of its own, which is then not
// taken for the toolkit's.
extern bool openingOwnConnection;

// Each event the toolkit takes from its connection, just before the toolkit
// handles it; the two may mend what the toolkit would misread.
void keysNoteEvent(XEvent& event);   // platform/Keys.cpp
void watchNoteEvent(XEvent& event);  // platform/WindowManager.cpp
// XInput2 event data the toolkit has just fetched (platform/Keys.cpp).
void keysNoteEventData(XGenericEventCookie& cookie);
// The toolkit's map request for `window`, before it goes out: its class
// (platform/Toolkit.cpp) and its state (platform/WindowManager.cpp).
void classBeforeMap(Display* display, Window window);
void watchBeforeMap(Display* display, Window window);
// The toolkit has waited a while on its connection for an event that has
// not come (platform/WindowManager.cpp).
void watchSilence(Display* display);

// Changes the window's normal size hints through `change`, keeping the
// ones it leaves alone (platform/Toolkit.cpp).
void changeNormalHints(Display* display, Window window, void (*change)(XSizeHints&, const void*),
                       const void* context);
