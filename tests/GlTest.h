// GL test support: every GL test runs in one real GLUT window on the real
// GL (Mesa under Xvfb), with the toolkit layer answering from a fake the
// test controls.
#pragma once

#include "tests/ToolkitFake.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <sstream>
#include <string>

class Application;
class World;

// Size of the test window, in pixels.
constexpr int testWindowWidth = 800;
constexpr int testWindowHeight = 600;

using Rgba = std::array<int, 4>;  // 0..255 per channel

// GL state that every drawing routine must leave as it found it.
struct GlStateSnapshot {
    bool depthTest, lighting, blend, texture2d;
    GLint matrixMode, modelviewDepth, projectionDepth, boundTexture;
    std::array<GLdouble, 16> modelview, projection;

    static GlStateSnapshot take();
    bool operator==(const GlStateSnapshot& other) const;
};
std::ostream& operator<<(std::ostream& out, const GlStateSnapshot& state);

// Fixture: the application's GL baseline, a cleared back buffer, and the
// toolkit fake sized like the window.
class GlTest : public ::testing::Test {
protected:
    ToolkitFake fake;

    void SetUp() override;
    void TearDown() override;

    // Back-buffer pixel, GL window coordinates (origin bottom-left).
    Rgba pixel(int x, int y);
    // Sets the perspective of the application for the window size.
    void loadPerspective();
    // Writes the back buffer as a PNG-convertible PPM, for looking at.
    void saveScreenshot(const std::string& path);
    // GL errors since the last call, as text ("" when none).
    std::string glErrors();
};

// Near-equality of colours: every channel within `tolerance`.
::testing::AssertionResult colourNear(const Rgba& actual, const Rgba& expected, int tolerance);

// Captures what the code under test writes to standard output.
class CoutCapture {
public:
    CoutCapture() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* old;
};

// Builds the application's long-lived objects as start-up does, for the test
// window, without creating a window or entering the main loop.
void startTestApplication(Application& app);

// Frees the records a World owns or made (bookmarks, cursors, rectangles,
// menus), which the program never frees; the scene objects stay the caller's.
void releaseWorldRecords(World& world);

// A fresh temporary folder for fixture files.
std::string makeTempDir();
