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

    markerList = glGenLists(1);
    glNewList(markerList, GL_COMPILE);
    // clang-format off
    glBegin(GL_TRIANGLES);
        float alpha = -1.0f;
        for (const MarkerCorner& c : markerQuarter().corners) {
            if (c.alpha != alpha)
                glColor4f(0.0f, 0.0f, 0.0f, alpha = c.alpha);
            glVertex3f(c.x, 0.0f, c.z);
        }
    glEnd();
    // clang-format on
    glEndList();
}

const MarkerQuarter& markerQuarter() {
    // The outer corner comes from doubling 45 degrees: (1, 0, 0) to single
    // precision, its z about -3e-8.
    static const MarkerQuarter quarter = [] {
        const float a = 0.78539815f;
        const float cornerX = 2.0f * std::sin(a) * std::cos(a);
        const float cornerZ = 2.0f * std::sin(a) * std::sin(a) - 1.0f;
        return MarkerQuarter{{{0.0f, 0.0f, 0.5f}, {cornerX, cornerZ, 0.0f}, {0.0f, -1.0f, 0.0f}}};
    }();
    return quarter;
}
