// The batched pass's rules for what keeps its own routine, without a window:
// the depth-tie rule over surfaces in any list order, and the drift figure.
#include "world/ObjectPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Surface = ObjectPass::PlaneSurface;

// A surface of side `size` centred on (x, y) in the plane z, with the
// rounding tolerance an ordinary square near the origin gets.
Surface square(float x, float y, float z, float size, std::uint32_t at) {
    const float half = 0.5f * size;
    return {z, 1.0e-4f, x - half, x + half, y - half, y + half, at};
}

TEST(DepthTies, PairsThatMayTieKeepTheirOwnRoutineWhereverTheyStandInTheList) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<Surface> surfaces;  // in list order; `at` is the position
        std::vector<char> expected;     // own routine, by position
    };
    const Case cases[] = {
        {"one plane, overlapping, neighbours",
         {square(0, 10, 0, 3, 0), square(2, 10, 0, 3, 1)},
         {1, 1}},
        {"one plane, overlapping, far apart in the list, other planes between",
         {square(0, 10, 0, 3, 0), square(8, 10, 5, 3, 1), square(16, 10, 5, 3, 2),
          square(1, 11, 0, 3, 3)},
         {1, 0, 0, 1}},
        {"one plane, side by side with a gap",
         {square(0, 10, 0, 3, 0), square(8, 10, 0, 3, 1)},
         {0, 0}},
        {"one plane, edges touching", {square(0, 10, 0, 8, 0), square(8, 10, 0, 8, 1)}, {1, 1}},
        {"one plane, apart in height", {square(0, 10, 0, 3, 0), square(0, 20, 0, 3, 1)}, {0, 0}},
        {"planes a rounding apart",
         {square(0, 10, 5.0f, 3, 0), square(1, 10, std::nextafter(5.0f, 6.0f), 3, 1)},
         {1, 1}},
        {"planes a hair apart, beyond rounding",
         {square(0, 10, 5.0f, 3, 0), square(1, 10, 5.01f, 3, 1)},
         {0, 0}},
        {"a square in a cube's face",
         {square(0, 10, 2.0f, 3, 0),
          {0.5f, 1.0e-4f, -2, 2, 8, 12, 1},
          {2.0f, 1.0e-4f, -2, 2, 8, 12, 1}},
         {1, 1}},
        {"a huge square over a row in its plane, listed last",
         {square(0, 10, 0, 3, 0), square(8, 10, 0, 3, 1), square(16, 10, 5, 3, 2),
          square(400, 10, 0, 1000, 3)},
         {1, 1, 0, 1}},
        {"broken surfaces tie with nothing and break nothing",
         {square(0, 10, 0, 3, 0), square(nan, 10, 0, 3, 1), square(0, 10, inf, 3, 2),
          square(1, 10, 0, 3, 3)},
         {1, 0, 0, 1}},
        {"an endless square ties with all of its plane",
         {square(0, 10, 0, inf, 0), square(500, -40, 0, 3, 1), square(0, 10, 9, 3, 2)},
         {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Surface> surfaces = c.surfaces;
        std::vector<char> own(c.expected.size(), 0);
        ObjectPass::markDepthTies(surfaces, own);
        EXPECT_EQ(own, c.expected);
    }
}

// A plane of many overlapping squares: the rule stops comparing and lets the
// whole plane keep its own routine rather than spend a comparison per pair.
TEST(DepthTies, ACrowdedPlaneKeepsItsOwnRoutineWhole) {
    std::vector<Surface> surfaces;
    const std::uint32_t count = 2000;
    for (std::uint32_t k = 0; k < count; ++k)
        surfaces.push_back(square(0.01f * k, 10, 0, 100, k));
    surfaces.push_back(square(0, 10, 50, 3, count));  // another plane, alone
    std::vector<char> own(count + 1, 0);
    ObjectPass::markDepthTies(surfaces, own);
    for (std::uint32_t k = 0; k < count; ++k)
        ASSERT_EQ(own[k], 1) << "square " << k;
    EXPECT_EQ(own[count], 0);
}

TEST(Drift, GrowsWithTheCoordinatesInPlayAndTheNearnessOfTheEye) {
    Frustum view{};
    view.valid = true;
    auto drift = [&](float eyeX, float eyeY, float eyeZ, const BoundingSphere& s) {
        view.eyeX = eyeX, view.eyeY = eyeY, view.eyeZ = eyeZ;
        // A 600-pixel window with a vertical field of view of 45 degrees,
        // whose half has a tangent of the square root of two less one.
        return ObjectPass::driftPixels(s, view, 300.0 * (std::sqrt(2.0) + 1.0), 1.0);
    };
    const BoundingSphere ordinary{40, 10, 20, 2.1};
    const double seenFromTheStart = drift(0, 20, 0, ordinary);
    // Under the hundredth of a pixel past which a square keeps its own routine.
    EXPECT_LT(seenFromTheStart, 1.0e-2);
    // The same square a unit away: nearer, larger on screen, more drift.
    EXPECT_GT(drift(40, 10, 18.5f, ordinary), 10 * seenFromTheStart);
    // The same nearness at the far corner of the position box.
    const BoundingSphere atTheCorner{4990, 10, 4990, 2.1};
    EXPECT_GT(drift(4990, 10, 4988.5f, atTheCorner), 100 * drift(40, 10, 18.5f, ordinary));
    // Grown around the eye: clipped at the near plane, as large as it is.
    const BoundingSphere huge{40, 10, 20, 2121};
    EXPECT_GT(drift(0, 20, 0, huge), 0.1);
    // A broken bound drifts without limit.
    EXPECT_EQ(drift(0, 20, 0, {40, 10, 20, std::numeric_limits<double>::infinity()}), HUGE_VAL);
    EXPECT_EQ(drift(0, 20, 0, {std::numeric_limits<double>::quiet_NaN(), 10, 20, 2}), HUGE_VAL);
}

}  // namespace
