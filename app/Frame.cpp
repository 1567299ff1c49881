// The frame: scene, decoration, statistics and overlays, drawn back to back.
#include "app/Application.h"

#include "camera/Camera.h"
#include "overlay/Overlay.h"
#include "platform/Toolkit.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <cstdio>

namespace {
constexpr std::uint32_t framesPerMeasurement = 50;
}

void Application::display() {
    composeFrame();
    glutSwapBuffers();
}

void Application::composeFrame() {
    // Without textures the clear paints the sky box's grey, and the box is
    // not drawn; the clear colour is put back for whoever clears next.
    const bool skyCleared = world->skyInTheClear();
    if (skyCleared)
        glClearColor(World::plainSkyColour[0], World::plainSkyColour[1], World::plainSkyColour[2],
                     World::plainSkyColour[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (skyCleared)
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    // clang-format off
    glPushMatrix();  // identity on entry
        camera->apply();
        // Sent again after the view so the light directions stay fixed in
        // scene coordinates.
        glPushMatrix();
            glLightfv(GL_LIGHT0, GL_POSITION, lights->position0);
            glLightfv(GL_LIGHT1, GL_POSITION, lights->position1);
        glPopMatrix();
        world->render();
        drawDecoration();
    glPopMatrix();
    // clang-format on

    glColor3f(0.0f, 0.0f, 0.0f);
    // Written into the stack, so a steady frame allocates nothing.
    char line[hudLineLength];
    drawHudText(20.0f, 20.0f,
                formatHudLine(line, "Object Count: ", static_cast<float>(world->objects.size())));
    drawHudText(20.0f, 50.0f, formatHudLine(line, "FPS: ", framesPerSecond));
    world->renderOverlays();
    updateFps();
}

// A translucent dodecahedron at (40, 80, 0) with a torus circling it.
void Application::drawDecoration() {
    // clang-format off
    glPushMatrix();
        glTranslatef(40.0f, 80.0f, 0.0f);
        glScalef(10.0f, 10.0f, 10.0f);
        glRotatef(decorationAngle, 0.0f, 1.0f, 0.0f);
        glPushMatrix();
            glScalef(0.2f, 0.2f, 0.2f);
            glRotatef(decorationAngle, 0.0f, 1.0f, 1.0f);
            glTranslatef(40.0f, 0.0f, 0.0f);
            glRotatef(-decorationAngle, 1.0f, 1.0f, 0.0f);
            glColor4f(0.0f, 0.5f, 0.9f, 1.0f);
            glutSolidTorus(1.0, 2.0, 10, 10);
        glPopMatrix();
        // After the torus, so the torus shows through it.
        glColor4f(1.0f, 0.2f, 0.2f, 0.4f);
        glutSolidDodecahedron();
    glPopMatrix();
    // clang-format on
}

void Application::updateFps() {
    frameCount = frameCount + 1;
    if (frameCount % framesPerMeasurement != 0)
        return;
    // 2^32 is no multiple of fifty: the measurement at the wrap comes after
    // fewer frames, and counts only those.
    constexpr std::uint32_t framesBeforeWrap = (std::uint64_t{1} << 32) % framesPerMeasurement;
    const std::uint32_t frames = frameCount == 0 ? framesBeforeWrap : framesPerMeasurement;
    float elapsed = static_cast<float>((toolkitClockMs() - lastFpsClock) / 1000.0);
    // Fifty frames inside one clock tick leave the last figure standing.
    if (elapsed > 0.0f)
        framesPerSecond = static_cast<float>(frames) / elapsed;
    lastFpsClock = toolkitClockMs();
}

void drawHudText(float x, float y, const char* text) {
    glDisable(GL_DEPTH_TEST);
    drawBitmapText(x, y, text);
    glEnable(GL_DEPTH_TEST);
}

// "%g" is exactly what a default-formatted stream writes for a float:
// general notation, six significant digits, trailing zeros dropped.
std::string formatNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

const char* formatHudLine(char (&line)[hudLineLength], const char* prefix, float value) {
    std::snprintf(line, sizeof line, "%s%g", prefix, static_cast<double>(value));
    return line;
}
