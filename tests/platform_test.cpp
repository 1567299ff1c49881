// The real toolkit layer in a real window: the window-size cache that the
// reshape report fills, the row flip that reads it, and the size limit the
// window manager holds the window to. Linked against the real platform
// library, not the fake the other tests use.
#include "platform/Toolkit.h"
#include "tests/WindowSettle.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// The GL driver's long-lived allocations are not ours; see GlTest.cpp.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {
constexpr int windowWidth = 320;
constexpr int windowHeight = 240;
void noDisplay() {}

// Handles the toolkit's events until `condition` holds; false when it has
// not within a few seconds.
bool pumpUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

TEST(ToolkitWindowSize, AsksTheToolkitUntilAReportThenAnswersFromIt) {
    ASSERT_TRUE(windowSettlesAt(windowWidth, windowHeight, std::chrono::seconds(10)))
        << "the window stays " << glutGet(GLUT_WINDOW_WIDTH) << "x" << glutGet(GLUT_WINDOW_HEIGHT);
    toolkitForgetWindowSize();
    EXPECT_EQ(toolkitWindowWidth(), glutGet(GLUT_WINDOW_WIDTH));
    EXPECT_EQ(toolkitWindowHeight(), glutGet(GLUT_WINDOW_HEIGHT));
    EXPECT_EQ(toolkitWindowWidth(), windowWidth);
    EXPECT_EQ(toolkitWindowHeight(), windowHeight);

    // A report that differs from the window shows it is the report answering.
    toolkitNoteWindowSize(111, 222);
    EXPECT_EQ(toolkitWindowWidth(), 111);
    EXPECT_EQ(toolkitWindowHeight(), 222);
    EXPECT_EQ(toolkitToGlRow(22), 200);
    EXPECT_FLOAT_EQ(toolkitToGlRow(21.5f), 200.5f);

    toolkitForgetWindowSize();
    EXPECT_EQ(toolkitWindowWidth(), windowWidth);
    EXPECT_EQ(toolkitWindowHeight(), windowHeight);
    EXPECT_EQ(toolkitToGlRow(0), windowHeight);
}

// The limit goes to the window manager, which then holds a larger request
// to it; the hints the window was created with stay. Needs a window manager,
// as the tests have.
TEST(ToolkitLimitWindowSize, TheWindowManagerHoldsAResizeToIt) {
    ASSERT_TRUE(windowSettlesAt(windowWidth, windowHeight, std::chrono::seconds(10)));
    constexpr int limitWidth = 400, limitHeight = 300;
    toolkitLimitWindowSize(limitWidth, limitHeight);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(
        XGetWMNormalHints(glXGetCurrentDisplay(), glXGetCurrentDrawable(), &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.max_width, limitWidth);
    EXPECT_EQ(hints.max_height, limitHeight);
    EXPECT_TRUE(hints.flags & USPosition);
    EXPECT_TRUE(hints.flags & USSize);

    int widest = 0, tallest = 0;
    glutReshapeWindow(1000, 900);
    bool held = pumpUntil([&] {
        int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
        return w == limitWidth && h == limitHeight;
    });
    EXPECT_TRUE(held) << "the window is " << glutGet(GLUT_WINDOW_WIDTH) << "x"
                      << glutGet(GLUT_WINDOW_HEIGHT);
    EXPECT_LE(widest, limitWidth);
    EXPECT_LE(tallest, limitHeight);
}

TEST(ToolkitClock, NeverRunsBackwards) {
    std::int64_t previous = toolkitClockMs();
    for (int i = 0; i < 1000; ++i) {
        std::int64_t now = toolkitClockMs();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests before its display fixture has started an X
    // server, so listing opens no window.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    glutInit(&argc, argv);
    toolkitOpenWindow("Varnholt World platform tests", 0, 0, windowWidth, windowHeight);
    glutDisplayFunc(noDisplay);
    for (int i = 0; i < 5; ++i)
        glutMainLoopEvent();
    return RUN_ALL_TESTS();
}
