// SceneObject: one cube or textured square of the scene, with its ground
// marker, its drawing and the conversion of window points into positions on
// its own height plane for dragging and placement.
#pragma once

#include <GL/gl.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

class Camera;
class Frustum;
class ObjectIndex;
class SceneObject;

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

// The fields that decide where an object reaches in the scene. Each is a
// Placing<...>: it reads as its value, and every write to it (by a draw
// serving a move, by input growing the selection, by a test laying out a
// scene) tells the object list holding the object, whose index must know
// at once where every object reaches.
enum class PlacingField { size, x, y, z, movePending, grabPending, dragged };

template <typename T, PlacingField field> class Placing {
public:
    T value = T();  // compared on every write, so never left unset

    Placing() = default;
    operator T() const { return value; }
    Placing& operator=(T v);  // defined after SceneObject
    Placing& operator=(const Placing& other) { return *this = other.value; }

private:
    // Copied only with its object: a field standing alone has no object to
    // tell, so `auto v = object->x` does not compile; `float v` does.
    friend class SceneObject;
    Placing(const Placing&) = default;
};

// Which object list's index files the object, and under which of its entries
// (one per place in the list). Written by that index alone, and good only
// while `generation` is that index's: emptying a list forgets every link at
// once, without a visit to each object. A copy of an object is in no list;
// an object assigned from another stays in its own.
struct IndexLink {
    ObjectIndex* index = nullptr;
    std::uint32_t firstEntry = 0;
    std::uint32_t generation = 0;

    IndexLink() = default;
    IndexLink(const IndexLink&) {}
    IndexLink& operator=(const IndexLink&) { return *this; }

    // Re-files the object in the index that links it. The index, which
    // knows how, names it here as it is made.
    inline static void (*refile)(SceneObject& object) = nullptr;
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

    Placing<float, PlacingField::size> size;  // cube edge, square side, marker half-diagonal
    Placing<float, PlacingField::x> x;        // centre, scene units
    Placing<float, PlacingField::y> y;
    Placing<float, PlacingField::z> z;
    float baseRed, baseGreen, baseBlue;  // colour outside the selection
    Camera* camera;                      // for the screen projection; not owned
    // pending move, served by the next draw; set through the request methods
    Placing<bool, PlacingField::movePending> movePending;
    int targetWinX, targetWinY;  // GL window pixels (y up)
    float red, green, blue;      // current colour; drawn averaged with the base
    // drag grab, served by the next draw
    int grabWinX, grabWinY;  // GL window pixels (y up)
    Placing<bool, PlacingField::grabPending> grabPending;
    bool moveRelative;                             // keep the offset from the grab point
    double grabSceneX, grabSceneZ;                 // scene point under the grab point
    double dragStartX, dragStartZ;                 // x, z at the grab
    Placing<bool, PlacingField::dragged> dragged;  // draws the drag grid
    ObjectShape shape;                             // set by the constructor
    GLuint markerList;    // one quarter of the ground marker; never deleted
    GLuint texture;       // squares only; not owned
    IndexLink indexLink;  // set by the object list that holds it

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

// A field finds its object from its own place in it, which the standard
// layout of the record makes well defined.
template <typename T, PlacingField field> Placing<T, field>& Placing<T, field>::operator=(T v) {
    // The same value files the object where it is: input clears the drag
    // flag of every selected object on every pick, most of them clear.
    if (v == value)
        return *this;
    value = v;
    static_assert(std::is_standard_layout_v<SceneObject>, "a field finds its object by offset");
    std::size_t offset = 0;
    switch (field) {
    case PlacingField::size: offset = offsetof(SceneObject, size); break;
    case PlacingField::x: offset = offsetof(SceneObject, x); break;
    case PlacingField::y: offset = offsetof(SceneObject, y); break;
    case PlacingField::z: offset = offsetof(SceneObject, z); break;
    case PlacingField::movePending: offset = offsetof(SceneObject, movePending); break;
    case PlacingField::grabPending: offset = offsetof(SceneObject, grabPending); break;
    case PlacingField::dragged: offset = offsetof(SceneObject, dragged); break;
    }
    auto& object = *reinterpret_cast<SceneObject*>(reinterpret_cast<char*>(this) - offset);
    if (object.indexLink.index)
        IndexLink::refile(object);
    return *this;
}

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
