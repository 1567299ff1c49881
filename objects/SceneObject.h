// SceneObject: one cube or textured square of the scene, with its ground
// marker, its drawing and the conversion of window points into positions on
// its own height plane for dragging and placement.
#pragma once

#include <GL/gl.h>

#include <cmath>

class Camera;
class Frustum;

// The textured square's corners in object units, in drawing order, each with
// its texture coordinate. Note: the texture coordinates run against the
// vertex coordinates on both axes; the document texture is stored to suit.
struct SquareCorner {
    float s, t, x, y;
};
inline constexpr SquareCorner squareCorners[4] = {{1.0f, 1.0f, -0.5f, -0.5f},
                                                  {1.0f, 0.0f, -0.5f, 0.5f},
                                                  {0.0f, 0.0f, 0.5f, 0.5f},
                                                  {0.0f, 1.0f, 0.5f, -0.5f}};

// What an object is, under the codes its record has always carried.
enum class ObjectShape {
    Cube = 0,            // a solid cube of edge size centred on the object
    TexturedSquare = 3,  // an upright square of side size in a plane z = const
};

class SceneObject {
public:
    // Drag grid: a fine opaque blue disc close to the object and a faint grey
    // one far out, both on the scene's fixed grid; radii in units of size.
    static constexpr double innerGridRadiusPerSize = 4.0;
    static constexpr int innerGridSpacing = 2;
    static constexpr double innerGridColour[4] = {0.0, 0.0, 0.8, 1.0};
    static constexpr double outerGridRadiusPerSize = 20.0;
    static constexpr int outerGridSpacing = 4;
    static constexpr double outerGridColour[4] = {0.2, 0.2, 0.2, 0.3};
    // The marker lies just above the ground, whatever the object's height.
    static constexpr float markerHeight = 0.1f;
    // The line width the marker pass leaves behind; the drag grid lines drawn
    // later in the frame rely on it.
    static constexpr float markerLineWidth = 1.0f;
    // Turns of the marker quarter that make up the whole diamond, degrees.
    static constexpr float markerTurns[4] = {0.0f, 90.0f, 180.0f, 270.0f};

    float size;                          // cube edge, square side, marker half-diagonal
    float x, y, z;                       // centre, scene units
    float baseRed, baseGreen, baseBlue;  // colour outside the selection
    Camera* camera;                      // for the screen projection; not owned
    // pending move, served by the next draw; set through the request methods
    bool movePending;
    int targetWinX, targetWinY;  // GL window pixels (y up)
    float red, green, blue;      // current colour; drawn averaged with the base
    // drag grab, served by the next draw
    int grabWinX, grabWinY;  // GL window pixels (y up)
    bool grabPending;
    bool moveRelative;              // keep the offset from the grab point
    double grabSceneX, grabSceneZ;  // scene point under the grab point
    double dragStartX, dragStartZ;  // x, z at the grab
    bool dragged;                   // draws the drag grid
    ObjectShape shape;              // set by the constructor
    GLuint markerList;              // one quarter of the ground marker; never deleted
    GLuint texture;                 // squares only; not owned

    SceneObject(float x, float y, float z);                                  // cube, no camera
    SceneObject(float x, float y, float z, Camera* camera, GLuint texture);  // textured square

    // drawing (objects/SceneObjectDraw.cpp)
    // `culling`, where given, leaves out drag-grid lines wholly outside it.
    bool draw();           // serveRequests(), then drawShape()
    void serveRequests();  // pending grab, then pending move; needs the frame's matrices
    void drawShape(const Frustum* culling = nullptr);  // drag grid, then the body; serves nothing
    void drawDragGrid(const Frustum* culling = nullptr);  // both grid discs, while dragged
    void drawBody();                                      // the cube or the square alone
    void drawMarker();

    // screen projection (objects/Projection.cpp)
    // Requests served by the next draw. Each takes a window point in toolkit
    // pixels (y down), as input receives it, and stores it in GL pixels.
    void requestGrab(int x, int y);             // grab point of a drag, from the place now
    void requestDragMove(int x, int y);         // keep the grab point under (x, y)
    void placeAtScreenPoint(float x, float y);  // absolute move
    void computeGrabPoint();
    void applyMove();
    // Scene x, z under a GL window point on the plane through the object's
    // centre; false when the ray through that row cannot reach the plane.
    bool pointOnHeightPlane(int windowX, int windowY, double& sceneX, double& sceneZ);

    // Drawn colour: half-way between the base and the current colour.
    float drawnRed() const { return (baseRed + red) * 0.5f; }
    float drawnGreen() const { return (baseGreen + green) * 0.5f; }
    float drawnBlue() const { return (baseBlue + blue) * 0.5f; }

private:
    void initialise(float x, float y, float z, Camera* camera);
};

// The ground marker's quarter triangle in object units, in the plane y = 0:
// dark at the object's foot, fading to nothing at the two outer corners.
// The display list and the batched markers are both built from it.
struct MarkerCorner {
    float x, z;
    float alpha;  // of black
};
struct MarkerQuarter {
    MarkerCorner corners[3];
};
const MarkerQuarter& markerQuarter();

// Horizontal circular grid of lines on the scene's fixed grid of `spacing`
// units, clipped to `radius` around `centre`. With `culling` given, a line
// wholly outside that volume is left out; the others are the very same
// vertices under the very same transform.
void drawGridDisc(const double centre[3], double radius, int spacing, const double colour[4],
                  const Frustum* culling = nullptr);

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

// Every line of one grid disc, as drawGridDisc sends it: calls
// visit(ax, az, bx, bz) with the two ends as single-precision x, z offsets
// from the disc's centre, first the lines parallel to x (one per grid row
// along z), then those parallel to z (one per grid column along x).
template <typename Visit>
void forEachGridDiscLine(const double centre[3], double radius, int spacing, Visit visit) {
    forEachGridDiscOffset(centre[2], radius, spacing, [&](double d, double h) {
        visit(static_cast<float>(h), static_cast<float>(d), static_cast<float>(-h),
              static_cast<float>(d));
    });
    forEachGridDiscOffset(centre[0], radius, spacing, [&](double d, double h) {
        visit(static_cast<float>(d), static_cast<float>(h), static_cast<float>(d),
              static_cast<float>(-h));
    });
}
