// The one window that the tests of the real toolkit layer (not its fake) run
// in, and their main: the program's own platform library on the X display.
#pragma once

#include "platform/Toolkit.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
// after GoogleTest, whose names Xlib's macros would change
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The GL driver's long-lived allocations are not ours; see GlTest.cpp.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

constexpr int platformTestWindowWidth = 320;
constexpr int platformTestWindowHeight = 240;

inline void noDisplay() {}

// Handles the toolkit's events until `condition` holds; false when it has
// not within ten seconds.
inline bool pumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A key, button or motion event of the current window, sent as a client
// sends it: `detail` is the key code or the button.
inline void sendToWindow(int type, unsigned detail, unsigned state) {
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    XEvent event{};
    event.type = type;
    XKeyEvent& key = event.xkey;  // button and motion events share these fields
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    key.x = key.y = 20;
    key.state = state;
    if (type == ButtonPress || type == ButtonRelease)
        event.xbutton.button = detail;
    else if (type != MotionNotify)
        key.keycode = detail;
    long mask = type == KeyPress        ? KeyPressMask
                : type == KeyRelease    ? KeyReleaseMask
                : type == ButtonPress   ? ButtonPressMask
                : type == ButtonRelease ? ButtonReleaseMask
                                        : PointerMotionMask | ButtonMotionMask;
    XSendEvent(display, window, False, mask, &event);
    XFlush(display);
}

// Opens the window titled `title` and runs the tests in it. ctest lists the
// tests before its display fixture has started an X server, so listing opens
// no window.
inline int runPlatformTests(int argc, char** argv, const char* title) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    glutInit(&argc, argv);
    toolkitOpenWindow(title, 0, 0, platformTestWindowWidth, platformTestWindowHeight);
    glutDisplayFunc(noDisplay);
    for (int i = 0; i < 5; ++i)
        glutMainLoopEvent();
    return RUN_ALL_TESTS();
}
