// SceneObject: the two constructors and the marker display list.
#include "objects/SceneObject.h"

#include <cmath>

SceneObject::SceneObject(float x, float y, float z) {
    initialise(x, y, z, nullptr);
    shape = ObjectShape::Cube;
    texture = 0;  // cubes never read it; keeps the record fully defined
}

SceneObject::SceneObject(float x, float y, float z, Camera* camera, GLuint texture) {
    initialise(x, y, z, camera);
    this->texture = texture;
    shape = ObjectShape::TexturedSquare;
}

void SceneObject::initialise(float x, float y, float z, Camera* camera) {
    this->x = x;
    this->y = y;
    this->z = z;
    this->camera = camera;
    movePending = false;
    grabPending = false;
    moveRelative = false;
    dragged = false;
    targetWinX = targetWinY = 0;
    grabWinX = grabWinY = 0;
    baseRed = red = 0.6588f;
    baseGreen = green = 0.9f;
    baseBlue = blue = 0.113f;
    grabSceneX = grabSceneZ = 0.0;
    dragStartX = x;
    dragStartZ = z;
    size = 3.0f;
    shape = ObjectShape::Cube;

    // One quarter of the marker diamond: dark at the object's foot, fading to
    // nothing at the corners.
    float cornerX, cornerZ;
    markerQuarterCorner(cornerX, cornerZ);
    markerList = glGenLists(1);
    glNewList(markerList, GL_COMPILE);
    // clang-format off
    glBegin(GL_TRIANGLES);
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        glVertex3f(cornerX, 0.0f, cornerZ);
        glVertex3f(0.0f, 0.0f, -1.0f);
    glEnd();
    // clang-format on
    glEndList();
}

// The corner comes from doubling 45 degrees.
void markerQuarterCorner(float& cornerX, float& cornerZ) {
    const float a = 0.78539815f;
    cornerX = 2.0f * std::sin(a) * std::cos(a);
    cornerZ = 2.0f * std::sin(a) * std::sin(a) - 1.0f;
}
