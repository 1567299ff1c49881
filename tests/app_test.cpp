// Application shell: lights, start-up, the frame, the reshape guard and the
// timer tick. The frame-rate measurement and the number formatting are
// tested without a window (app_model_test.cpp).
#include "app/Application.h"
#include "camera/Camera.h"
#include "input/InputController.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <array>
#include <cmath>
#include <string>

class LightRigTest : public GlTest {};

TEST_F(LightRigTest, ApplyConfiguresAndEnablesBothLights) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    LightRig rig;
    rig.apply();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    using Vec = std::array<float, 4>;
    const struct {
        GLenum light, parameter;
        Vec expected;
    } cases[] = {
        {GL_LIGHT0, GL_AMBIENT, {0.1f, 0.1f, 0.1f, 1.0f}},
        {GL_LIGHT0, GL_DIFFUSE, {0.9f, 0.9f, 0.9f, 1.0f}},
        {GL_LIGHT0, GL_SPECULAR, {0.8f, 0.8f, 0.8f, 1.0f}},
        {GL_LIGHT0, GL_POSITION, {50.0f, 100.0f, 150.0f, 0.0f}},
        {GL_LIGHT1, GL_AMBIENT, {0.1f, 0.1f, 0.1f, 1.0f}},
        {GL_LIGHT1, GL_DIFFUSE, {0.1f, 0.1f, 0.11f, 1.0f}},
        {GL_LIGHT1, GL_SPECULAR, {0.1f, 0.1f, 0.1f, 1.0f}},
        {GL_LIGHT1, GL_POSITION, {-50.0f, 50.0f, -100.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        Vec actual{};
        glGetLightfv(c.light, c.parameter, actual.data());
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(actual[i], c.expected[i])
                << "light 0x" << std::hex << c.light << " parameter 0x" << c.parameter;
    }
    glDisable(GL_LIGHTING);
}

// ApplicationTest (GlTest.h): a whole application as start-up builds it,
// without the window creation and the main loop.

TEST_F(ApplicationTest, CreatesTheStartUpCameraAndWorld) {
    EXPECT_EQ(app.camera->x, 0.0f);
    EXPECT_EQ(app.camera->y, 20.0f);
    EXPECT_EQ(app.camera->pitch, -30.0f);
    EXPECT_EQ(app.camera->fieldOfView, 45.0f);
    EXPECT_EQ(app.camera->steerRate, 0.05f);
    EXPECT_EQ(app.world->camera, app.camera);
    EXPECT_EQ(app.viewContext->world, app.world);
    EXPECT_EQ(app.viewContext->camera, app.camera);
    EXPECT_EQ(app.input->view, app.viewContext);
}

TEST_F(ApplicationTest, ReshapeSetsProjectionAndViewportAndKeepsAspectAtHeightZero) {
    app.reshape(400, 200);
    EXPECT_DOUBLE_EQ(app.aspect, 2.0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 200);
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[5] / projection[0], 2.0, 1e-9);
    EXPECT_EQ(app.frameCount, 1u);  // a frame is drawn at once

    app.reshape(400, 0);  // minimised
    EXPECT_DOUBLE_EQ(app.aspect, 2.0);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (double v : projection)
        EXPECT_TRUE(std::isfinite(v));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glViewport(0, 0, testWindowWidth, testWindowHeight);
}

TEST_F(ApplicationTest, DecorationTurnsAndResetsToZeroAt360) {
    app.decorationAngle = 357.0f;
    app.onTimer();
    EXPECT_EQ(app.decorationAngle, 358.5f);
    app.onTimer();
    EXPECT_EQ(app.decorationAngle, 0.0f);
    app.onTimer();
    EXPECT_EQ(app.decorationAngle, 1.5f);
}

TEST_F(ApplicationTest, FrameLeavesIdentityModelViewAndTheBaselineState) {
    GlStateSnapshot before = GlStateSnapshot::take();
    app.display();
    EXPECT_EQ(GlStateSnapshot::take(), before);
    EXPECT_EQ(app.frameCount, 1u);
}

TEST_F(ApplicationTest, FrameShowsTheStatisticsInBlackBottomLeft) {
    app.composeFrame();
    auto darkPixelsIn = [this](int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixel(x, y)[0] < 64)
                    ++dark;
        return dark;
    };
    int countLine = darkPixelsIn(20, 20, 200, 34);  // "Object Count: 1000"
    int fpsLine = darkPixelsIn(20, 50, 200, 64);    // "FPS: 0"
    int between = darkPixelsIn(20, 36, 200, 46);
    EXPECT_GT(countLine, 100);
    EXPECT_GT(fpsLine, 40);
    EXPECT_LT(fpsLine, countLine);  // the shorter text
    EXPECT_EQ(between, 0);
}

// A window nobody can see draws nothing, while the timer keeps ticking; once
// it is seen again the frame-rate figure leaves the time away out.
TEST_F(ApplicationTest, HiddenOrCoveredWindowDrawsNoFramesAndTheRateLeavesThatTimeOut) {
    fake.clockMs = 1000;
    app.lastFpsClock = 1000;
    for (int status : {GLUT_HIDDEN, GLUT_FULLY_COVERED}) {
        SCOPED_TRACE(status);
        app.onWindowStatus(GLUT_FULLY_RETAINED);
        app.onWindowStatus(status);
        EXPECT_FALSE(app.drawsFrames());
        std::uint32_t frames = app.frameCount;
        app.reshape(testWindowWidth, testWindowHeight);
        EXPECT_EQ(app.frameCount, frames);  // the reshape drew no frame
        float angle = app.decorationAngle;
        app.onTimer();
        EXPECT_EQ(app.decorationAngle, angle + 1.5f);
    }
    fake.clockMs += 60000;  // a minute away
    app.onWindowStatus(GLUT_PARTIALLY_RETAINED);
    EXPECT_TRUE(app.drawsFrames());
    app.frameCount = 0;
    fake.clockMs += 500;
    for (int i = 0; i < 50; ++i)
        app.updateFps();
    EXPECT_FLOAT_EQ(app.framesPerSecond, 100.0f);  // 50 frames in the half second shown
}

// The window manager hiding the window (minimised but mapped, or on a
// desktop not shown) stops the frames as the toolkit's status does; they
// resume only once neither hides it.
TEST_F(ApplicationTest, HiddenByTheDesktopDrawsNoFramesUntilBothShowIt) {
    app.onWindowStatus(GLUT_FULLY_RETAINED);
    app.onDesktopVisibility(false);
    EXPECT_FALSE(app.drawsFrames());
    app.onWindowStatus(GLUT_HIDDEN);
    app.onDesktopVisibility(true);
    EXPECT_FALSE(app.drawsFrames());
    app.onWindowStatus(GLUT_FULLY_RETAINED);
    EXPECT_TRUE(app.drawsFrames());
}

// The driver sizes its buffers from the window, so a window beyond the
// largest viewport is asked back to the largest size and draws nothing until
// that size arrives.
TEST_F(ApplicationTest, ReshapeBeyondTheLargestViewportAsksForItAndDrawsNothingMeanwhile) {
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    ASSERT_EQ(app.maxDrawWidth, largest[0]);
    ASSERT_EQ(app.maxDrawHeight, largest[1]);
    const struct {
        int width, height, askedWidth, askedHeight;
    } cases[] = {
        {largest[0] + 1, 300, largest[0], 300},
        {400, 32766, 400, largest[1]},
        {32766, 32766, largest[0], largest[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        int asked = fake.resizeCount;
        std::uint32_t frames = app.frameCount;
        app.reshape(c.width, c.height);
        EXPECT_EQ(fake.resizeCount, asked + 1);
        EXPECT_EQ(fake.resizeWidth, c.askedWidth);
        EXPECT_EQ(fake.resizeHeight, c.askedHeight);
        EXPECT_EQ(app.frameCount, frames);
    }
    // The size asked for draws again, and asks for nothing more.
    int asked = fake.resizeCount;
    app.reshape(largest[0], 300);
    EXPECT_EQ(fake.resizeCount, asked);
    EXPECT_TRUE(app.drawsFrames());
    glViewport(0, 0, testWindowWidth, testWindowHeight);
}

// Start-up names the largest viewport to the window manager as the largest
// window, so no resize takes the window past it in the first place.
TEST_F(ApplicationTest, StartUpLimitsTheWindowToTheLargestViewport) {
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    EXPECT_EQ(fake.limitWidth, largest[0]);
    EXPECT_EQ(fake.limitHeight, largest[1]);
}

// A reshape report can lag the window on the X server, which the driver
// reads: a frame asks the server first, and a window that has grown past the
// largest viewport since the report is asked back and not drawn.
TEST_F(ApplicationTest, AFrameAsksTheServerAndDrawsNothingWhenItIsAheadAndTooLarge) {
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    EXPECT_TRUE(app.windowFitsNow());
    EXPECT_EQ(fake.resizeCount, 0);

    fake.windowWidth = 32766;
    std::uint32_t frames = app.frameCount;
    app.reshape(testWindowWidth, testWindowHeight);  // the report behind the server
    EXPECT_EQ(app.frameCount, frames);
    EXPECT_FALSE(app.drawsFrames());
    EXPECT_EQ(fake.resizeCount, 1);
    EXPECT_EQ(fake.resizeWidth, largest[0]);
    EXPECT_EQ(fake.resizeHeight, testWindowHeight);

    // The size asked for arrives: frames again.
    fake.windowWidth = largest[0];
    app.reshape(largest[0], testWindowHeight);
    EXPECT_EQ(app.frameCount, frames + 1);
    EXPECT_TRUE(app.drawsFrames());
    EXPECT_TRUE(app.windowFitsNow());
    EXPECT_EQ(fake.resizeCount, 1);
    glViewport(0, 0, testWindowWidth, testWindowHeight);
}
