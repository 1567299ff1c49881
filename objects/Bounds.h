// Bounds: conservative spheres around what an object draws, and the view
// volume they are tested against, so a pass can skip what cannot show or hit.
#pragma once

#include "objects/SceneObject.h"

#include <cmath>
#include <cstddef>
#include <limits>

// A sphere in scene units.
struct BoundingSphere {
    double x, y, z;
    double radius;
};

// Everything the object's shape routine draws: the body and, while dragged,
// both grid discs. Grows with the size, whatever it is.
BoundingSphere shapeBounds(const SceneObject& object);
// The ground marker's diamond, flat just above the ground.
BoundingSphere markerBounds(const SceneObject& object);

// a times b, column-major 4x4 matrices as GL keeps them: the clip transform
// is the projection times the model-view.
void multiplyMatrices(const double a[16], const double b[16], double product[16]);

// The volume a projection and a view let through, as six planes in scene
// coordinates. Tests are conservative: a sphere is reported outside only when
// it lies clear of one plane by more than the slack, which covers the
// driver's single-precision transform and a few pixels of rasterisation.
class Frustum {
public:
    // a, b, c, d of each plane, normalised, pointing inwards: left, right,
    // bottom, top, near, far.
    double planes[6][4];
    double eyeX, eyeY, eyeZ;  // the view's eye, scene units
    bool valid;               // false: a broken matrix; nothing is culled

    // From column-major GL matrices.
    static Frustum fromMatrices(const double projection[16], const double modelview[16]);
    // From the current GL projection and model-view matrices.
    static Frustum fromCurrentMatrices();

    bool mayShow(const BoundingSphere& sphere) const;
    // A box, scene units: false only when no sphere inside it may show.
    bool mayBoxShow(const double low[3], const double high[3]) const;
    // The slack of the test for anything inside the sphere, worked out once
    // for many segments.
    double slackWithin(const BoundingSphere& sphere) const;
    // The straight segment from one point to another, lying inside a sphere
    // whose slack is given, may meet the volume.
    bool maySegmentShow(const double from[3], const double to[3], double slack) const;

private:
    double slackAt(double x, double y, double z, double radius) const;
};

// Asks for an object ahead of its use: a pass over thousands of objects
// scattered in memory waits on each otherwise. A pass asks for the object
// this many places ahead of the one in hand.
constexpr std::ptrdiff_t prefetchAhead = 16;
inline void prefetchBounds(const SceneObject* object) {
    // Every cache line of the object: the heap aligns it to 16 bytes only,
    // so its fields may fall on any of three lines.
    const char* first = reinterpret_cast<const char*>(object);
    for (std::size_t offset = 0; offset < sizeof(SceneObject); offset += 64)
        __builtin_prefetch(first + offset);
    __builtin_prefetch(first + sizeof(SceneObject) - 1);
}

// ---- inline: run for every object of every frame ----

namespace bounds {
// Half the diagonal of a unit cube and of a unit square.
constexpr double cubeReach = 0.8660254037844387;
constexpr double squareReach = 0.7071067811865476;
// Slack of the volume test: about four pixels of the window's vertical field
// of view per unit of distance from the eye, plus a hair for the planes
// themselves. Generous on purpose: an object drawn without need costs a
// little time, one skipped with need would change the picture.
constexpr double angularSlack = 4.0e-3;
constexpr double absoluteSlack = 1.0e-2;

inline BoundingSphere sphere(double x, double y, double z, double radius) {
    // A broken coordinate or size reaches everywhere: nothing may skip it.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(radius))
        return {0.0, 0.0, 0.0, std::numeric_limits<double>::infinity()};
    return {x, y, z, radius};
}
}  // namespace bounds

inline BoundingSphere shapeBounds(const SceneObject& object) {
    const double size = std::fabs(static_cast<double>(object.size));
    double reach =
        size * (object.shape == ObjectShape::Cube ? bounds::cubeReach : bounds::squareReach);
    if (object.dragged) {
        // Each disc's lines stay inside its circle, in the plane of the centre.
        reach = std::fmax(reach, size * SceneObject::innerGridRadiusPerSize);
        reach = std::fmax(reach, size * SceneObject::outerGridRadiusPerSize);
    }
    return bounds::sphere(object.x, object.y, object.z, reach);
}

inline BoundingSphere markerBounds(const SceneObject& object) {
    // The diamond's corners lie one size from its centre.
    return bounds::sphere(object.x, SceneObject::markerHeight, object.z,
                          std::fabs(static_cast<double>(object.size)));
}

// The distance from the eye is over-estimated by its sum of axis steps,
// which keeps the slack generous and spares a square root per object.
inline double Frustum::slackAt(double x, double y, double z, double radius) const {
    const double distance = std::fabs(x - eyeX) + std::fabs(y - eyeY) + std::fabs(z - eyeZ);
    return bounds::angularSlack * (distance + radius) + bounds::absoluteSlack;
}

inline bool Frustum::mayShow(const BoundingSphere& s) const {
    if (!valid || !std::isfinite(s.radius))
        return true;
    for (const auto& p : planes) {
        const double d = p[0] * s.x + p[1] * s.y + p[2] * s.z + p[3];
        // Clear of this plane by more than the radius: only then is the
        // slack worth working out.
        if (d < -s.radius && d < -(s.radius + slackAt(s.x, s.y, s.z, s.radius)))
            return false;
    }
    return true;
}

// Every sphere inside the box lies within the box's reach of the plane
// through its centre, and its slack is at most that of the farthest corner
// with the box's half extents as radius: so a box clear of one plane by
// that much holds nothing that may show.
inline bool Frustum::mayBoxShow(const double low[3], const double high[3]) const {
    if (!valid)
        return true;
    double centre[3], half[3];
    double distance = 0.0, halves = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = 0.5 * (low[axis] + high[axis]);
        half[axis] = 0.5 * (high[axis] - low[axis]);
        const double eye = axis == 0 ? eyeX : (axis == 1 ? eyeY : eyeZ);
        distance += std::fabs(centre[axis] - eye) + half[axis];
        halves += half[axis];
    }
    // An empty or broken box is no reason to skip anything.
    if (!std::isfinite(distance) || !(halves >= 0.0))
        return true;
    const double slack = bounds::angularSlack * (distance + halves) + bounds::absoluteSlack;
    for (const auto& p : planes) {
        const double d = p[0] * centre[0] + p[1] * centre[1] + p[2] * centre[2] + p[3];
        const double reach =
            std::fabs(p[0]) * half[0] + std::fabs(p[1]) * half[1] + std::fabs(p[2]) * half[2];
        if (d + reach < -slack)
            return false;
    }
    return true;
}
