// Overlays: the named cursor discs and rectangles, text, and the 2D frame and
// shapes they and the menus draw with. The World keeps the records and draws
// them in order (world/Layer.cpp).
#include "overlay/Overlay.h"

#include "camera/Camera.h"
#include "platform/Toolkit.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstddef>
#include <utility>

namespace {
constexpr float cursorWedgeDegrees = 20.0f;  // 18 wedges
// Half a wedge, in radians, as the wedge's far corner is built from it.
constexpr float cursorHalfWedgeRadians = degreesToRadians(cursorWedgeDegrees / 2.0f);
}  // namespace

float clampUnit(float value) {
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

void begin2D() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, toolkitWindowWidth(), 0.0, toolkitWindowHeight());
    glDisable(GL_LIGHTING);
}

void end2D() {
    glPopMatrix();  // the projection matrix is still current
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
}

void drawOverlayText(float x, float y, std::string text) {
    // clang-format off
    begin2D();
        glColor3f(0.0f, 0.0f, 0.0f);
        glRasterPos2f(x, y);
        // c_str() stops the text at its first NUL, as the font routines would.
        for (const char* c = text.c_str(); *c != '\0'; ++c)
            glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, static_cast<unsigned char>(*c));
    end2D();
    // clang-format on
}

void drawWedgeDisc(float x, float y, float radius, float red, float green, float blue, float alpha,
                   float wedgeDegrees, float halfWedgeRadians) {
    if (radius < 0.0f)
        return;
    const float p = 2.0f * radius * std::sin(halfWedgeRadians);
    const float cornerX = p * std::cos(halfWedgeRadians);
    const float cornerY = p * std::sin(halfWedgeRadians) - radius;
    // clang-format off
    begin2D();
        glColor4f(clampUnit(red), clampUnit(green), clampUnit(blue), alpha);
        // The model-view matrix stays untouched: the placement rides on the
        // pushed projection matrix, which end2D() pops.
        glTranslatef(x, y, 0.0f);
        for (float angle = 0.0f; angle < 360.0f; angle += wedgeDegrees) {
            glPushMatrix();
                glRotatef(-angle, 0.0f, 0.0f, 1.0f);
                glBegin(GL_TRIANGLE_STRIP);
                    glVertex2f(0.0f, 0.0f);
                    glVertex2f(0.0f, -radius);
                    glVertex2f(cornerX, cornerY);
                glEnd();
            glPopMatrix();
        }
    end2D();
    // clang-format on
}

// An 18-sided disc of circumradius `radius` around (x, y).
void OverlayCursor::draw() {
    drawWedgeDisc(static_cast<float>(x), static_cast<float>(y), radius, red, green, blue, alpha,
                  cursorWedgeDegrees, cursorHalfWedgeRadians);
}

void SelectionRect::draw() {
    // clang-format off
    begin2D();
        glColor4f(clampUnit(red), clampUnit(green), clampUnit(blue), alpha);
        glBegin(GL_TRIANGLE_STRIP);
            glVertex2f(static_cast<float>(x1), static_cast<float>(y1));
            glVertex2f(static_cast<float>(x1), static_cast<float>(y2));
            glVertex2f(static_cast<float>(x2), static_cast<float>(y1));
            glVertex2f(static_cast<float>(x2), static_cast<float>(y2));
        glEnd();
    end2D();
    // clang-format on
}
