// Screen projection requests: the grab, the drag move and the placement each
// take a window point as the toolkit gives it (y down) and store it in GL
// window pixels (y up), flipped against the window's height at the call.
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

TEST_F(ProjectionRequests, GrabAndDragMoveFlipTheRowAgainstTheHeightAtTheCall) {
    SceneObject cube(12, 3, -4);
    fake.windowHeight = 700;
    cube.requestGrab(320, 200);
    EXPECT_EQ(cube.grabWinX, 320);
    EXPECT_EQ(cube.grabWinY, 500);
    EXPECT_EQ(cube.dragStartX, 12.0);
    EXPECT_EQ(cube.dragStartZ, -4.0);
    EXPECT_TRUE(cube.grabPending);
    EXPECT_FALSE(cube.movePending);  // a grab asks for no move

    // The object has moved since; the next grab starts from where it is.
    cube.x = 30;
    cube.z = 8;
    fake.windowHeight = 400;
    cube.requestGrab(10, 390);
    EXPECT_EQ(cube.grabWinY, 10);
    EXPECT_EQ(cube.dragStartX, 30.0);
    EXPECT_EQ(cube.dragStartZ, 8.0);

    cube.requestDragMove(250, 100);
    EXPECT_EQ(cube.targetWinX, 250);
    EXPECT_EQ(cube.targetWinY, 300);
    EXPECT_TRUE(cube.moveRelative);
    EXPECT_TRUE(cube.movePending);
    EXPECT_EQ(cube.grabWinX, 10);  // the grab point stays

    // A placement after a drag move is absolute again, and a drag move after
    // it relative.
    cube.placeAtScreenPoint(5, 5);
    EXPECT_FALSE(cube.moveRelative);
    cube.requestDragMove(6, 6);
    EXPECT_TRUE(cube.moveRelative);
    EXPECT_EQ(cube.targetWinY, 394);
}

}  // namespace
