// SceneObject: one cube or textured square of the scene, with its ground
// marker, its drawing and the conversion of window points into positions on
// its own height plane for dragging and placement.
#pragma once

#include <GL/gl.h>

#include <cmath>

class Camera;

class SceneObject {
public:
    // Shape codes.
    static constexpr int cube = 0;
    static constexpr int texturedSquare = 3;

    float size;                             // cube edge, square side, marker half-diagonal
    float x, y, z;                          // centre, scene units
    float baseRed, baseGreen, baseBlue;     // colour outside the selection
    Camera* camera;                         // for the screen projection; not owned
    // pending move, served by the next draw
    bool movePending;
    int targetWinX, targetWinY;             // GL window pixels (y up)
    float red, green, blue;                 // current colour; drawn averaged with the base
    // drag grab, served by the next draw
    int grabWinX, grabWinY;                 // GL window pixels (y up)
    bool grabPending;
    bool moveRelative;                      // keep the offset from the grab point
    double grabSceneX, grabSceneZ;          // scene point under the grab point
    double dragStartX, dragStartZ;          // x, z at the grab
    bool dragged;                           // draws the drag grid
    int shape;                              // cube or texturedSquare
    GLuint markerList;                      // one quarter of the ground marker; never deleted
    GLuint texture;                         // squares only; not owned

    SceneObject(float x, float y, float z);                 // cube, no camera
    SceneObject(float x, float y, float z, Camera* camera, GLuint texture);  // textured square

    // drawing (objects/SceneObjectDraw.cpp)
    bool draw();                            // serves pending grab and move first
    void drawMarker();

    // screen projection (objects/Projection.cpp)
    void placeAtScreenPoint(float x, float y);  // toolkit pixels (y down); absolute move
    void computeGrabPoint();
    void applyMove();
    // Scene x, z under a GL window point on the plane through the object's
    // centre; false when the ray through that row cannot reach the plane.
    bool pointOnHeightPlane(int windowX, int windowY, double& sceneX, double& sceneZ);

private:
    void initialise(float x, float y, float z, Camera* camera);
};

// Horizontal circular grid of lines on the scene's fixed grid of `spacing`
// units, clipped to `radius` around `centre`.
void drawGridDisc(const double centre[3], double radius, int spacing, const double colour[4]);

// One family of drawGridDisc's lines: calls visit(d, h) for each offset d
// from the centre coordinate `centre` at which centre + d is a whole multiple
// of `spacing` and -radius <= d <= radius, in increasing order, with h the
// half-length of that line inside the circle. Allocates nothing.
template <typename Visit>
void forEachGridDiscOffset(double centre, double radius, int spacing, Visit visit) {
    // No extent, no lines; an infinite radius or a spacing of 0 would never end.
    if (!(radius > 0.0) || !std::isfinite(radius) || spacing <= 0)
        return;
    const double s = spacing;
    for (double d = s * std::ceil((centre - radius) / s) - centre; d <= radius; d += s) {
        if (d < -radius)
            continue;  // the first offset rounded a hair past the rim
        double ratio = d / radius;
        double inside = 1.0 - ratio * ratio;
        // An offset of about the radius may round to just outside the circle.
        double h = inside > 0.0 ? radius * std::sqrt(inside) : 0.0;
        visit(d, h);
    }
}
