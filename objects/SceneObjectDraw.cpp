// Scene object drawing: the object itself, its drag grid and its ground marker.
#include "objects/SceneObject.h"

#include "objects/Bounds.h"

#include <GL/freeglut.h>

#include <cstddef>
#include <vector>

namespace {

// The unit square every textured object draws, compiled once and shared.
// Note: Mesa's llvmpipe keeps the immediate-mode vertices of a frame alive
// across every selection pass, so a square sent between glBegin and glEnd
// made each pick leak a frame's worth of vertices; a display list does not.
GLuint squareList = 0;

void callSquareList() {
    if (squareList == 0) {
        squareList = glGenLists(1);
        glNewList(squareList, GL_COMPILE);
        // clang-format off
        glBegin(GL_QUADS);
            for (const SquareCorner& c : squareCorners) {
                glTexCoord2f(c.s, c.t);
                glVertex3f(c.x, c.y, 0.0f);
            }
        glEnd();
        // clang-format on
        glEndList();
    }
    glCallList(squareList);
}

}  // namespace

bool SceneObject::draw() {
    // Served before drawing, so the object shows at its new place this frame.
    serveRequests();
    drawShape();
    return true;
}

// Only a pass drawn with the frame's own matrices may serve: a grab or move
// unprojected through a narrowed pick projection would land far off.
void SceneObject::serveRequests() {
    if (grabPending)
        computeGrabPoint();
    if (movePending)
        applyMove();
}

void SceneObject::drawShape(const Frustum* culling) {
    if (dragged)
        drawDragGrid(culling);
    drawBody();
}

void SceneObject::drawDragGrid(const Frustum* culling) {
    const double centre[3] = {x, y, z};
    drawGridDisc(centre, innerGridRadiusPerSize * size, innerGridSpacing, innerGridColour, culling);
    drawGridDisc(centre, outerGridRadiusPerSize * size, outerGridSpacing, outerGridColour, culling);
}

void SceneObject::drawBody() {
    // Opaque: three components.
    const float drawnRed = this->drawnRed();
    const float drawnGreen = this->drawnGreen();
    const float drawnBlue = this->drawnBlue();

    // clang-format off
    glPushMatrix();
        if (shape == ObjectShape::Cube) {
            glTranslatef(x, y, z);
            glScalef(size, size, size);
            glColor3f(drawnRed, drawnGreen, drawnBlue);
            glutSolidCube(1.0);
        } else if (shape == ObjectShape::TexturedSquare) {
            glColor3f(drawnRed, drawnGreen, drawnBlue);
            glTranslatef(x, y, z);
            glScalef(size, size, size);
            glBindTexture(GL_TEXTURE_2D, texture);
            callSquareList();
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    glPopMatrix();
    // clang-format on
}

// Four turned copies of the marker quarter make the soft diamond; drawn
// without depth test so the ground never hides it.
void SceneObject::drawMarker() {
    // clang-format off
    glPushMatrix();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glTranslatef(x, markerHeight, z);
        glScalef(size, size, size);
        for (float angle : markerTurns) {
            glPushMatrix();
                glRotatef(-angle, 0.0f, 1.0f, 0.0f);
                glCallList(markerList);
            glPopMatrix();
        }
        // The drag grid lines drawn later in the frame rely on this width.
        glLineWidth(markerLineWidth);
    glPopMatrix();
    // clang-format on
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
}

namespace {

// One end of a grid line, x, y, z from the disc's centre.
struct LinePoint {
    float x, y, z;
};
// The lines of one disc at a time; grows to the largest disc and stays.
std::vector<LinePoint> gridPoints;

}  // namespace

// The lines go out as one array: a grown grid has thousands of them, and
// the same vertices through the same transform draw the same pixels as
// one call per vertex.
void drawGridDisc(const double centre[3], double radius, int spacing, const double colour[4],
                  const Frustum* culling) {
    std::size_t used = 0;
    const double slack =
        culling ? culling->slackWithin({centre[0], centre[1], centre[2], radius}) : 0.0;
    forEachGridDiscLine(centre, radius, spacing, [&](float ax, float az, float bx, float bz) {
        if (culling) {
            const double from[3] = {centre[0] + ax, centre[1], centre[2] + az};
            const double to[3] = {centre[0] + bx, centre[1], centre[2] + bz};
            if (!culling->maySegmentShow(from, to, slack))
                return;
        }
        if (gridPoints.size() < used + 2)
            gridPoints.resize(used + 2);
        gridPoints[used++] = {ax, 0.0f, az};
        gridPoints[used++] = {bx, 0.0f, bz};
    });
    // Nothing to draw, nothing to switch: a grown drag seen through a
    // click's narrow region leaves most discs without a line, and a light
    // switched for nothing costs the driver a state change. The colour it
    // would have set is set again by the body drawn next.
    if (used == 0)
        return;
    // clang-format off
    glPushMatrix();
        glColor4d(colour[0], colour[1], colour[2], colour[3]);
        glTranslated(centre[0], centre[1], centre[2]);
        glDisable(GL_LIGHTING);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(LinePoint), &gridPoints[0].x);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(used));
        glDisableClientState(GL_VERTEX_ARRAY);
        glEnable(GL_LIGHTING);
    glPopMatrix();
    // clang-format on
}
