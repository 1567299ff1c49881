// Scene object drawing: the object itself, its drag grid and its ground marker.
#include "objects/SceneObject.h"

#include <GL/freeglut.h>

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

void SceneObject::drawShape() {
    if (dragged)
        drawDragGrid();
    drawBody();
}

void SceneObject::drawDragGrid() {
    const double centre[3] = {x, y, z};
    drawGridDisc(centre, innerGridRadiusPerSize * size, innerGridSpacing, innerGridColour);
    drawGridDisc(centre, outerGridRadiusPerSize * size, outerGridSpacing, outerGridColour);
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

void drawGridDisc(const double centre[3], double radius, int spacing, const double colour[4]) {
    // clang-format off
    glPushMatrix();
        glColor4d(colour[0], colour[1], colour[2], colour[3]);
        glTranslated(centre[0], centre[1], centre[2]);
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
            forEachGridDiscLine(centre, radius, spacing,
                                [](float ax, float az, float bx, float bz) {
                                    glVertex3f(ax, 0.0f, az);
                                    glVertex3f(bx, 0.0f, bz);
                                });
        glEnd();
        glEnable(GL_LIGHTING);
    glPopMatrix();
    // clang-format on
}
