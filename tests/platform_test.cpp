// The real toolkit layer in a real window: the window-size cache that the
// reshape report fills, and the row flip that reads it. Linked against the
// real platform library, not the fake the other tests use.
#include "platform/Toolkit.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The GL driver's long-lived allocations are not ours; see GlTest.cpp.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace {
constexpr int windowWidth = 320;
constexpr int windowHeight = 240;
void noDisplay() {}
} // namespace

TEST(ToolkitWindowSize, AsksTheToolkitUntilAReportThenAnswersFromIt) {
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
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(windowWidth, windowHeight);
    glutCreateWindow("Varnholt World platform tests");
    glutDisplayFunc(noDisplay);
    for (int i = 0; i < 5; ++i)
        glutMainLoopEvent();
    return RUN_ALL_TESTS();
}
