// Toolkit: the few pieces of windowing-toolkit and platform state that the
// system's own code reads or changes, behind plain functions. The bottom
// floor of the house: it includes nothing of ours.
//
// The program links the real layer (the varnholt-platform library), which
// asks GLUT, OpenGL's GLX, Xlib and Xinerama, and the dynamic loader for
// the Xlib functions it stands between (platform/XlibHooks.cpp); the tests
// link a fake of the same functions whose answers they choose
// (tests/ToolkitFake.h).
#pragma once

#include <cstdint>

int toolkitWindowWidth();   // pixels
int toolkitWindowHeight();  // pixels
// The screen the program lays itself out in: the monitor its window covers
// (before the window exists, the one that holds the pointer); with one
// monitor, the whole X screen.
int toolkitScreenWidth();   // pixels
int toolkitScreenHeight();  // pixels
int toolkitModifiers();     // SHIFT, CTRL, ALT of the input event, as the modifier map puts them
std::int64_t toolkitClockMs();                    // monotonic milliseconds
void toolkitWarpPointer(int x, int y);            // toolkit window pixels, y down
void toolkitSetCursor(int shape);                 // GLUT_CURSOR_*
void toolkitExit(int status);                     // ends the process
void toolkitResizeWindow(int width, int height);  // a request; a reshape report follows
// Tells the window manager the largest size the current window may take, so
// that it holds every later resize of the window to it, whoever asks.
void toolkitLimitWindowSize(int width, int height);
// The window's size on the X server now, past the size cache: a resize lands
// there before its report reaches the reshape callback. One round trip.
void toolkitServerWindowSize(int& width, int& height);
// Names the class of the window toolkitOpenWindow opens next to the desktop
// (WM_CLASS), which matches it with the desktop entry that started the
// program. Call it before toolkitOpenWindow: the class is on the window
// before its first map.
void toolkitSetWindowClass(const char* instance, const char* windowClass);

// The reshape callback reports each new window size here. Note: freeglut
// answers every window-size query with a round trip to the X server, so the
// size queries answer from this report once there is one.
void toolkitNoteWindowSize(int width, int height);
// Asks the toolkit again until the next report; the benchmark measures both.
void toolkitForgetWindowSize();

// A toolkit window row as GL counts it. The toolkit counts rows down from the
// top edge, GL up from the bottom one, so the flip needs the window's height
// at this moment.
inline int toolkitToGlRow(int toolkitY) { return toolkitWindowHeight() - toolkitY; }
inline float toolkitToGlRow(float toolkitY) {
    return static_cast<float>(toolkitWindowHeight()) - toolkitY;
}

// ---- the window and what the desktop shows of it ----
// The program, the benchmark and the test windows open their window here, so
// all draw into the same kind of frame buffer: double-buffered RGBA with
// alpha and depth, at (x, y) with the size given. The new window is current.
// In platform/Window.cpp, which the tests' fake links as well.
void toolkitOpenWindow(const char* title, int x, int y, int width, int height);
// Asks that the next window opened be full screen from its first map, on
// the monitor that holds the pointer: laid over that monitor and named full
// screen before it maps, as some window managers keep the frame or the
// place they made for a window asked later. The watch below keeps it so
// (platform/WindowWatch.h holds the rules): a window manager that did not
// honour the name, or dropped it at an unmap from outside, is asked the
// standard way; where nobody grants full screen (no window manager, twm,
// windowlab) the program places the window so that its client area covers
// the monitor, frame or not, or as much of it as the window manager lets
// it; a window manager that starts later is asked, and one that leaves is
// let go of. Call it before toolkitOpenWindow.
void toolkitFullScreen();
// Starts watching what the window manager does with the current window
// (platform/WindowManager.cpp), on a connection of its own to the toolkit's
// display: its visibility, minimised (WM_STATE Iconic), hidden
// (_NET_WM_STATE_HIDDEN), on a virtual desktop not shown (_NET_WM_DESKTOP
// against _NET_CURRENT_DESKTOP, where both name desktops that exist), on a
// desktop whose frame is unmapped, or moved off every monitor, none of
// which GLUT reports; and the full screen asked for. What a window manager
// says counts only while one is there (its check window lives, or the
// window is framed): a stale Iconic left by one that has gone does not.
// Where the server has no client slot for that connection, nothing is
// watched and the window counts as visible.
void toolkitWatchWindow();
// Reads what came in since the last call and keeps the full screen asked
// for. Never waits; asks the X server only when an event says something
// changed. Once a tick.
void toolkitTendWindow();
// Whether anyone can see the window, as last read by toolkitTendWindow.
bool toolkitWindowVisible();

// ---- Keys and focus (platform/Keys.cpp) ----
// The toolkit hands a key callback only the character X made of the key, and
// X folds CTRL with some keys into control codes that other keys have too
// (CTRL+8 is DEL's 127, CTRL+3 is Esc's 27). These answer for the key event
// being handled from the event itself, with no round trip.

// The physical key of the key event being handled: an X key code, 0 when the
// toolkit has not said which.
int toolkitKeyCode();
// The character that key event gives with CTRL left out, -1 when it gives
// none or the event is not known.
int toolkitKeyWithoutCtrl();
// The same with SHIFT left out: whether the layout needs SHIFT to type the
// key's character (AZERTY's digits do).
int toolkitKeyWithoutShift();
// `callback` runs at every physical key release in the current window, with
// its key code, before the toolkit's key-up callbacks: the toolkit calls
// none for a release that gives no character it knows (a layout group
// switched while the key was held).
void toolkitKeyReleaseFunc(void (*callback)(int keyCode));
// `callback` runs each time the current window loses the keyboard focus, on
// the toolkit's thread between its other callbacks: from then on the key
// releases go to another window.
void toolkitFocusLostFunc(void (*callback)());
