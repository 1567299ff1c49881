// Screen projection requests: the placement takes a window point as the
// toolkit gives it (y down) and stores it in GL window pixels (y up),
// flipped against the window's height at the call.
#include "objects/SceneObject.h"
#include "tests/ModelTest.h"

namespace {

using ProjectionRequests = ModelTest;

TEST_F(ProjectionRequests, PlacementStoresTheWindowPointInGlCoordinates) {
    SceneObject cube(0, 3, 0);
    cube.moveRelative = true;
    cube.placeAtScreenPoint(400.7f, 299.6f);
    EXPECT_EQ(cube.targetWinX, 400);
    EXPECT_EQ(cube.targetWinY, 300);  // 600 - 299.6, truncated
    EXPECT_FALSE(cube.moveRelative);
    EXPECT_TRUE(cube.movePending);
}

}  // namespace
