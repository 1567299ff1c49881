// Bounds: the view volume from GL's matrices, and the test of a segment.
#include "objects/Bounds.h"

#include "objects/SceneObject.h"

#include <GL/gl.h>

#include <cmath>

void multiplyMatrices(const double a[16], const double b[16], double product[16]) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
}

Frustum Frustum::fromMatrices(const double projection[16], const double modelview[16]) {
    Frustum f{};
    // Clip = projection x model-view; rows of that product give the planes.
    double m[16];
    multiplyMatrices(projection, modelview, m);
    auto row = [&](int r, int c) { return m[c * 4 + r]; };
    // left, right, bottom, top, near, far: w + x, w - x, w + y, w - y, w + z, w - z
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    const double sign[6] = {1.0, -1.0, 1.0, -1.0, 1.0, -1.0};
    f.valid = true;
    for (int p = 0; p < 6; ++p) {
        double plane[4];
        for (int c = 0; c < 4; ++c)
            plane[c] = row(3, c) + sign[p] * row(axis[p], c);
        double length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(plane[3])) {
            f.valid = false;
            length = 1.0;
        }
        for (int c = 0; c < 4; ++c)
            f.planes[p][c] = plane[c] / length;
    }
    // The eye of a rigid view: minus the transposed rotation times the shift.
    const double* t = modelview + 12;
    f.eyeX = -(modelview[0] * t[0] + modelview[1] * t[1] + modelview[2] * t[2]);
    f.eyeY = -(modelview[4] * t[0] + modelview[5] * t[1] + modelview[6] * t[2]);
    f.eyeZ = -(modelview[8] * t[0] + modelview[9] * t[1] + modelview[10] * t[2]);
    if (!std::isfinite(f.eyeX) || !std::isfinite(f.eyeY) || !std::isfinite(f.eyeZ))
        f.valid = false;
    return f;
}

Frustum Frustum::fromCurrentMatrices() {
    double projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    return fromMatrices(projection, modelview);
}

// The sum of axis steps from the centre to any point of the sphere is at
// most the square root of three times the radius, and a segment inside it is
// at most two radii long, so three radii over the centre's distance give at
// least the slack of any such segment on its own.
double Frustum::slackWithin(const BoundingSphere& s) const {
    return slackAt(s.x, s.y, s.z, 3.0 * s.radius);
}

bool Frustum::maySegmentShow(const double from[3], const double to[3], double slack) const {
    if (!valid || !std::isfinite(slack))
        return true;
    for (const auto& p : planes) {
        const double a = p[0] * from[0] + p[1] * from[1] + p[2] * from[2] + p[3];
        const double b = p[0] * to[0] + p[1] * to[1] + p[2] * to[2] + p[3];
        // Both ends clear of one plane: nothing of it is left after clipping.
        if (a < -slack && b < -slack)
            return false;
    }
    return true;
}
