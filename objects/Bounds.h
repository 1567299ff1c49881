// Bounds: conservative spheres around what an object draws, and the view
// volume they are tested against, so a pass can skip what cannot show or hit.
#pragma once

class SceneObject;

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

// The volume a projection and a view let through, as six planes in scene
// coordinates. Tests are conservative: a sphere is reported outside only when
// it lies clear of one plane by more than the slack, which covers the
// driver's single-precision transform and a few pixels of rasterisation.
class Frustum {
public:
    // a, b, c, d of each plane, normalised, pointing inwards: left, right,
    // bottom, top, near, far.
    double planes[6][4];
    double eyeX, eyeY, eyeZ;                // the view's eye, scene units
    bool valid;                             // false: a broken matrix; nothing is culled

    // From column-major GL matrices.
    static Frustum fromMatrices(const double projection[16], const double modelview[16]);
    // From the current GL projection and model-view matrices.
    static Frustum fromCurrentMatrices();

    bool mayShow(const BoundingSphere& sphere) const;
    // The straight segment from one point to another may meet the volume.
    bool maySegmentShow(const double from[3], const double to[3]) const;

private:
    double slackAt(double x, double y, double z, double radius) const;
};
