// Screen projection: window points turned into positions on an object's
// height plane, served by the object's next draw under the frame's matrices.
// How the requests store their points needs no window
// (projection_model_test.cpp).
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"

#include <limits>

namespace {

const CameraPose startUp = cameraStartPose;

// 17 / tan(30 degrees): the eye 17 above (or below) the object's plane.
constexpr double reach30 = 29.4449;

class Projection : public GlTest {
protected:
    Camera camera{cameraStartPose};

    // The frame's matrices for the camera: the perspective, then the view.
    void aim(const CameraPose& pose) {
        camera.setPose(pose);
        camera.fieldOfView = static_cast<float>(scenePerspective.fieldOfView);
        loadView(camera);
    }
};

struct PlaceCase {
    const char* what;
    CameraPose camera;
    float objectY;
    float pointY;  // toolkit row of the window's centre column
    bool found;
    float x, z;  // expected when found
};

TEST_F(Projection, PlacementAtTheCentreLandsWhereTheViewAxisMeetsThePlane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PlaceCase cases[] = {
        {"start-up camera, cube of height 3", startUp, 3, 300, true, reach30, 0},
        {"heading +z from elsewhere", {100, 20, 50, 90, -30}, 3, 300, true, 100, 50 + reach30},
        {"heading -x", {100, 20, 50, 180, -30}, 3, 300, true, 100 - reach30, 50},
        {"object above the eye, looking up", {0, 20, 0, 0, 30}, 37, 300, true, reach30, 0},
        {"object above the eye, looking down", startUp, 37, 300, false, 0, 0},
        {"object at eye height", startUp, 20, 300, false, 0, 0},
        {"object at eye height, lowest row", startUp, 20, 599, false, 0, 0},
        {"level view: the centre row never falls", {0, 20, 0, 0, 0}, 3, 300, false, 0, 0},
        {"above the horizon", {0, 20, 0, 0, 0}, 3, 100, false, 0, 0},
        {"a broken pitch", {0, 20, 0, 0, nan}, 3, 300, false, 0, 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        aim(c.camera);
        SceneObject cube(-7, c.objectY, -9);
        cube.camera = &camera;
        // Leftovers of an earlier drag must not offset an absolute move.
        cube.grabSceneX = 5, cube.grabSceneZ = 6, cube.dragStartX = 100, cube.dragStartZ = 200;
        cube.placeAtScreenPoint(400, c.pointY);
        EXPECT_TRUE(cube.draw());
        EXPECT_EQ(cube.movePending, !c.found);
        EXPECT_EQ(cube.y, c.objectY);
        if (c.found) {
            EXPECT_NEAR(cube.x, c.x, 0.01);
            EXPECT_NEAR(cube.z, c.z, 0.01);
        } else {
            EXPECT_EQ(cube.x, -7.0f);
            EXPECT_EQ(cube.z, -9.0f);
        }
    }
}

TEST_F(Projection, PointAboveTheHorizonWaitsForALaterPointBelowIt) {
    aim({0, 20, 0, 0, 0});
    SceneObject cube(-7, 3, -9);
    cube.camera = &camera;
    cube.placeAtScreenPoint(400, 100);
    cube.draw();
    cube.draw();  // tried again at every draw, still in vain
    EXPECT_TRUE(cube.movePending);
    EXPECT_EQ(cube.x, -7.0f);
    // Row 100 from the bottom: a ray 15 degrees down meets the plane 17
    // below at 17 / tan 15 = 63.45, and with a level view that is its depth.
    cube.placeAtScreenPoint(400, 500);
    cube.draw();
    EXPECT_FALSE(cube.movePending);
    EXPECT_NEAR(cube.x, 63.446, 0.01);
    EXPECT_NEAR(cube.z, 0.0, 0.01);

    // The same holds for a grab.
    cube.grabWinX = 400, cube.grabWinY = 500;  // GL rows: above the horizon
    cube.grabPending = true;
    cube.draw();
    EXPECT_TRUE(cube.grabPending);
    cube.grabWinY = 100;
    cube.draw();
    EXPECT_FALSE(cube.grabPending);
    EXPECT_NEAR(cube.grabSceneX, 63.446, 0.01);
}

TEST_F(Projection, DraggingBackToTheGrabPointRestoresThePosition) {
    aim(startUp);
    SceneObject cube(30, 3, 2);
    cube.camera = &camera;
    // The grab, as mouse input files it.
    cube.grabWinX = 420, cube.grabWinY = 250;
    cube.dragStartX = cube.x, cube.dragStartZ = cube.z;
    cube.grabPending = true;
    cube.dragged = true;
    cube.draw();
    ASSERT_FALSE(cube.grabPending);

    // Drag ticks: away, then back.
    cube.targetWinX = 600, cube.targetWinY = 180;
    cube.moveRelative = true;
    cube.movePending = true;
    cube.draw();
    EXPECT_FALSE(cube.movePending);
    EXPECT_LT(cube.x, 30.0f - 3.0f);  // lower rows are nearer
    EXPECT_GT(cube.z, 2.0f + 3.0f);   // right of the centre is +z
    cube.targetWinX = 420, cube.targetWinY = 250;
    cube.movePending = true;
    cube.draw();
    EXPECT_NEAR(cube.x, 30.0, 0.001);
    EXPECT_NEAR(cube.z, 2.0, 0.001);
    EXPECT_EQ(cube.y, 3.0f);
}

TEST_F(Projection, ObjectAtEyeHeightNeverMovesByDragging) {
    aim(startUp);
    SceneObject cube(30, 20, 2);
    cube.camera = &camera;
    cube.grabWinX = 400, cube.grabWinY = 300;
    cube.grabPending = true;
    for (int row : {0, 150, 300, 450, 599}) {
        cube.targetWinX = 400, cube.targetWinY = row;
        cube.moveRelative = true;
        cube.movePending = true;
        cube.draw();
        EXPECT_EQ(cube.x, 30.0f) << "row " << row;
        EXPECT_EQ(cube.z, 2.0f);
    }
    EXPECT_TRUE(cube.grabPending);
}

TEST_F(Projection, NoWindowRowsOrNoCameraFindNothing) {
    aim(startUp);
    SceneObject cube(-7, 3, -9);
    double x = 1, z = 2;
    EXPECT_FALSE(cube.pointOnHeightPlane(400, 300, x, z));  // no camera
    cube.camera = &camera;
    fake.windowHeight = 0;  // a collapsed window: nothing to divide by
    EXPECT_FALSE(cube.pointOnHeightPlane(400, 300, x, z));
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(z, 2.0);
}

}  // namespace
