// Screen projection: window points turned into scene points on the
// horizontal plane through an object's centre, served at draw time where the
// frame's matrices are current.
#include "objects/SceneObject.h"

#include "camera/Camera.h"
#include "platform/Toolkit.h"

#include <GL/glu.h>

#include <cmath>

namespace {
// The one turn of a toolkit window point into the stored one. Toolkit rows
// count down from the top, the stored rows up from the bottom, as GL's
// window coordinates do; a fractional point is truncated after the flip.
template <typename Coordinate>
void storeWindowPoint(Coordinate x, Coordinate y, int& windowX, int& windowY) {
    windowX = static_cast<int>(x);
    windowY = static_cast<int>(toolkitToGlRow(y));
}
}  // namespace

void SceneObject::requestGrab(int x, int y) {
    storeWindowPoint(x, y, grabWinX, grabWinY);
    dragStartX = this->x;
    dragStartZ = z;
    grabPending = true;
}

void SceneObject::requestDragMove(int x, int y) {
    storeWindowPoint(x, y, targetWinX, targetWinY);
    moveRelative = true;
    movePending = true;
}

void SceneObject::placeAtScreenPoint(float x, float y) {
    storeWindowPoint(x, y, targetWinX, targetWinY);
    moveRelative = false;
    movePending = true;
}

// The row fixes the depth: a ray along the camera's heading, tilted by the
// row's share of the field of view, meets the object's plane at P; the
// window point is then unprojected at P's window depth.
bool SceneObject::pointOnHeightPlane(int windowX, int windowY, double& sceneX, double& sceneZ) {
    if (!camera)
        return false;
    int height = toolkitWindowHeight();
    if (height <= 0)
        return false;  // a collapsed window has no rows to aim through

    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    int middleRow = height / 2;
    float elevation = static_cast<float>(
        camera->pitch + camera->fieldOfView * static_cast<double>(windowY - middleRow) / height);
    float dy = y - camera->y;
    // A ray that rises from above the plane, or falls from below it, never
    // meets it; neither does one at eye height.
    if ((y <= camera->y && elevation >= 0.0f) || (y >= camera->y && elevation <= 0.0f))
        return false;

    double tangent = std::tan(static_cast<double>(degreesToRadians(elevation)));
    float distance = static_cast<float>(dy / tangent);
    // A level ray or a broken angle gives no distance to place anything at.
    if (!std::isfinite(distance))
        return false;

    float yawRadians = degreesToRadians(camera->yaw);
    float px = camera->x + distance * static_cast<float>(std::cos(yawRadians));
    float pz = camera->z + distance * static_cast<float>(std::sin(yawRadians));

    GLdouble projectedX, projectedY, windowDepth;
    if (gluProject(px, y, pz, modelview, projection, viewport, &projectedX, &projectedY,
                   &windowDepth) == GL_FALSE)
        return false;
    GLdouble sx, sy, sz;
    if (gluUnProject(windowX, windowY, windowDepth, modelview, projection, viewport, &sx, &sy,
                     &sz) == GL_FALSE)
        return false;
    if (!std::isfinite(sx) || !std::isfinite(sz))
        return false;
    sceneX = sx;
    sceneZ = sz;
    return true;
}

void SceneObject::computeGrabPoint() {
    double sx, sz;
    // Not found: stays pending and is tried again at every later draw.
    if (!pointOnHeightPlane(grabWinX, grabWinY, sx, sz))
        return;
    grabPending = false;
    grabSceneX = sx;
    grabSceneZ = sz;
}

void SceneObject::applyMove() {
    double sx, sz;
    // Not found: the object stays put and the request waits for a later draw.
    if (!pointOnHeightPlane(targetWinX, targetWinY, sx, sz))
        return;
    movePending = false;
    if (moveRelative) {
        // Keeps the offset the object had from the grab point.
        x = static_cast<float>(sx - grabSceneX + dragStartX);
        z = static_cast<float>(sz - grabSceneZ + dragStartZ);
    } else {
        x = static_cast<float>(sx);
        z = static_cast<float>(sz);
    }
}
