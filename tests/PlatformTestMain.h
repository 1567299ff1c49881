// The one window that the tests of the real toolkit layer (not its fake) run
// in, and their main: the program's own platform library on the X display.
#pragma once

#include "platform/Toolkit.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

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
