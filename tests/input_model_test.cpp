// Input controller: the tick, the mouse gestures and the key commands,
// driven against a real camera and world with no window: the toolkit answers
// from the fake.
#include "camera/Camera.h"
#include "input/InputController.h"
#include "menus/RadialMenu.h"
#include "objects/SceneObject.h"
#include "overlay/Overlay.h"
#include "tests/InputTestSupport.h"
#include "tests/ModelTest.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <string>
#include <vector>

using InputTest = InputFixture<WorldModelTest>;

// ---- construction and tick ----

TEST_F(InputTest, ConstructionTakesTheWindowSizeAndStartsIdle) {
    // The fake's size has to be set before the controller is built, because the constructor is
    // what reads it into windowWidth and windowHeight.
    fake.windowWidth = 640;
    fake.windowHeight = 480;
    InputController fresh(&view);
    EXPECT_EQ(fresh.view, &view);
    EXPECT_EQ(fresh.windowWidth, 640);
    EXPECT_EQ(fresh.windowHeight, 480);
    EXPECT_EQ(fresh.clickThreshold, 10);
    // The five feature switches default to on, and each one gates its own step of the tick as well
    // as its own input.
    EXPECT_TRUE(fresh.keyboardFlightEnabled && fresh.mouseLookEnabled && fresh.selectionEnabled &&
                fresh.dragEnabled && fresh.objectEditEnabled);
    EXPECT_FALSE(fresh.lookActive || fresh.steering || fresh.awaitingPick || fresh.bandActive ||
                 fresh.dragging || fresh.deleteRequested || fresh.growHeld || fresh.shrinkHeld);
    EXPECT_EQ(fresh.moveForward, 0);
    EXPECT_EQ(fresh.moveSideways, 0);
    EXPECT_EQ(fresh.lookDeltaX, 0);
    EXPECT_EQ(fresh.lookDeltaY, 0);
    EXPECT_TRUE(fresh.selection.empty());
}

TEST_F(InputTest, MoveCameraCodesNameTheFourMoves) {
    // 2.5 units from the origin at yaw 30, pitch -30: forward is
    // (cos 30 cos 30, sin -30, sin 30 cos 30), right is level at yaw 120.
    const struct {
        // With the trigonometry worked out, forward is 2.5 * 0.75 = 1.875 in x, 2.5 * -0.5 = -1.25
        // in y and 2.5 * 0.433 = 1.0825 in z. Strafing leaves y at 20 because the right vector has
        // no vertical part.
        CameraMove code;
        float x, y, z;
    } cases[] = {{CameraMove::StrafeLeft, 1.25f, 20.0f, -2.1650635f},
                 {CameraMove::StrafeRight, -1.25f, 20.0f, 2.1650635f},
                 {CameraMove::Forward, 1.875f, 18.75f, 1.0825318f},
                 {CameraMove::Backward, -1.875f, 21.25f, -1.0825318f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // The camera is rebuilt for each case, otherwise the moves would add up and the expected
        // positions would hold for the first case only.
        camera = Camera(0.0f, 20.0f, 0.0f, 30.0f, -30.0f);
        moveCamera(&view, c.code, 2.5f);
        EXPECT_TRUE(poseNear(camera.pose(), {c.x, c.y, c.z, 30.0f, -30.0f}, 1e-5f));
    }
}

TEST_F(InputTest, ArrowFlightMovesOnBothAxesInOneTick) {
    // With no key held the tick must leave the pose exactly as it was, hence the zero tolerance.
    input->tick();
    EXPECT_TRUE(poseNear(camera.pose(), {0, 20, 0, 0, -30}, 0.0f));

    // 1.5 units a tick: forward along the view at pitch -30, right along +z
    input->onSpecialKeyDown(GLUT_KEY_UP, 0, 0);
    input->onSpecialKeyDown(GLUT_KEY_RIGHT, 0, 0);
    input->tick();
    // Each axis gets its full 1.5 units: 1.5 * cos 30 = 1.299 in x, 20 - 1.5 * 0.5 = 19.25 in y
    // and 1.5 in z. The diagonal is not shortened to the length of a single move.
    EXPECT_TRUE(poseNear(camera.pose(), {1.2990381f, 19.25f, 1.5f, 0, -30}, 1e-5f));

    // Neither earlier key was released. The opposite key overwrites the axis value instead of
    // cancelling it, so this tick undoes the previous one and the camera is back at its start.
    input->onSpecialKeyDown(GLUT_KEY_DOWN, 0, 0);
    input->onSpecialKeyDown(GLUT_KEY_LEFT, 0, 0);
    input->tick();
    EXPECT_TRUE(poseNear(camera.pose(), {0, 20, 0, 0, -30}, 1e-5f));
}

// One pixel of look delta is 0.2 degrees. A delta of 10 turns the yaw by 2.0, and a y delta of -4
// raises the pitch by 0.8, from 89.0 to 89.8. A step that would pass the limit is dropped whole,
// not clamped: 89 + 2 = 91 leaves the pitch at 89, not at 89.8.
TEST_F(InputTest, LookTickTurnsResetsAndWarpsToTheCentre) {
    const struct {
        const char* what;
        float startPitch;
        int deltaX, deltaY;
        float yaw, pitch;
    } cases[] = {
        {"moving down lowers the pitch", 0.0f, 10, 10, 2.0f, -2.0f},
        {"a pitch past the limit is refused, the yaw still turns", 89.0f, 10, -10, 2.0f, 89.0f},
        {"below the limit downward too", -89.0f, -5, 10, -1.0f, -89.0f},
        {"exactly at the limit is allowed", 89.0f, 0, -4, 0.0f, 89.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Yaw, pitch and both deltas are set anew for each case, since the camera and the
        // controller are shared by all of them.
        camera.yaw = 0.0f;
        camera.pitch = c.startPitch;
        input->lookActive = true;
        input->lookDeltaX = c.deltaX;
        input->lookDeltaY = c.deltaY;
        // The fake's counter runs on across the cases, so each case compares against the count
        // just before its tick.
        int warps = fake.warpCount;
        input->tick();
        EXPECT_NEAR(camera.yaw, c.yaw, 1e-5);
        EXPECT_NEAR(camera.pitch, c.pitch, 1e-5);
        // The deltas must be used up by the tick, or the same mouse movement would turn the camera
        // again on the next one.
        EXPECT_EQ(input->lookDeltaX, 0);
        EXPECT_EQ(input->lookDeltaY, 0);
        EXPECT_EQ(fake.warpCount, warps + 1);
        // The warp goes to the centre of the 800 x 600 window, and the look reference moves there
        // with it, so later motion is measured from where the pointer really is.
        EXPECT_EQ(fake.warpX, 400);
        EXPECT_EQ(fake.warpY, 300);
        EXPECT_EQ(input->lookRefX, 400);
        EXPECT_EQ(input->lookRefY, 300);
        EXPECT_EQ(camera.steerRate, 0.05f);
    }
}

TEST_F(InputTest, LookTickFollowsAWindowResize) {
    input->lookActive = true;
    // The sizes are odd on purpose: the centre comes from integer division, 1001 / 2 = 500 and 501
    // / 2 = 250. The tick has to fetch the size again, as the stored one dates from before the
    // resize.
    fake.windowWidth = 1001;
    fake.windowHeight = 501;
    input->tick();
    EXPECT_EQ(input->windowWidth, 1001);
    EXPECT_EQ(input->windowHeight, 501);
    EXPECT_EQ(fake.warpX, 500);
    EXPECT_EQ(fake.warpY, 250);
}

TEST_F(InputTest, IdleLookTickOnlySetsTheSteerRate) {
    input->tick();
    EXPECT_EQ(camera.steerRate, 0.05f);
    // Without an active look the pointer must not be pulled to the centre, or the user could not
    // move it freely.
    EXPECT_EQ(fake.warpCount, 0);
    EXPECT_EQ(camera.yaw, 0.0f);
    EXPECT_EQ(camera.pitch, -30.0f);
}

TEST_F(InputTest, SteeringTurnsTowardTheReferencePoint) {
    camera.fieldOfView = static_cast<float>(scenePerspective.fieldOfView);  // as start-up sets it
    input->onKeyDown('m', 0, 0);
    ASSERT_TRUE(input->steering);
    // While steering, plain motion stores the pointer position as the reference point. The turn
    // then happens in the tick and goes on for as long as the pointer stays off centre.
    input->onMouseMove(700, 100);
    EXPECT_EQ(input->lookRefX, 700);
    EXPECT_EQ(input->lookRefY, 100);

    // At the tick's steer rate of 0.05 in the 800 x 600 window: up by
    // 45 * (1 - 100 / 300) * 0.05, right by 45 * 600 / 800 * (700 / 400 - 1) * 0.05.
    input->tick();
    // In numbers, the yaw gains 45 * 0.75 * 0.75 * 0.05 = 1.265625 and the pitch gains 45 * 2/3 *
    // 0.05 = 1.5, from -30 to -28.5.
    EXPECT_NEAR(camera.yaw, 1.265625f, 1e-5);
    EXPECT_NEAR(camera.pitch, -28.5f, 1e-5);
}

TEST_F(InputTest, PassiveMotionWithoutSteeringOnlyMovesTheCursor) {
    // A flight is set going to show that merely moving the mouse does not interrupt it, unlike a
    // left press followed by a drag.
    world->flightActive = true;
    input->onMouseMove(700, 100);
    EXPECT_EQ(input->lookRefX, 0);
    EXPECT_EQ(input->lookRefY, 0);
    EXPECT_TRUE(world->flightActive);
    const OverlayCursor* cursor = findCursor(*world, "cursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->x, 700);
    // Overlay rows count from the bottom while mouse rows count from the top, so row 100 in a
    // window 600 high becomes 500.
    EXPECT_EQ(cursor->y, 500);
    EXPECT_EQ(cursor->radius, 75.0f);
    EXPECT_EQ(cursor->alpha, 0.1f);
    EXPECT_EQ(cursor->red, 0.0f);
    EXPECT_EQ(cursor->green, 0.0f);
    EXPECT_EQ(cursor->blue, 0.0f);
}

// ---- pick collection ----

TEST_F(InputTest, CollectingAPickSelectsEachHitOnceInQueueOrder) {
    SceneObject* a = addCube(0, 3, 0);
    SceneObject* b = addCube(10, 3, 0);
    // The object b is queued twice and ahead of a. The repeat is dropped and b keeps its first
    // place, so the selection follows the queue and not the order in which the cubes were added.
    selectByPick({b, a, b});
    ASSERT_EQ(input->selection, (std::vector<SceneObject*>{b, a}));
    expectColour(a, 1, 0, 0);
    expectColour(b, 1, 0, 0);
    EXPECT_FALSE(input->awaitingPick);
    // Collecting empties the queue, so the same hits cannot be taken again by a later pick.
    EXPECT_TRUE(world->pickedObjects.empty());
}

TEST_F(InputTest, APickWithNoHitsClearsTheSelectionToBaseColours) {
    SceneObject* a = addCube(0, 3, 0);
    SceneObject* b = addCube(10, 3, 0);
    selectByPick({a, b});
    ASSERT_EQ(input->selection.size(), 2u);
    // A served pick without hits still counts as an answer: it replaces the old selection with
    // nothing and ends the wait.
    selectByPick({});
    EXPECT_TRUE(input->selection.empty());
    EXPECT_FALSE(input->awaitingPick);
    expectBaseColour(a);
    expectBaseColour(b);
}

TEST_F(InputTest, AnUnservedPickKeepsWaitingWithAnEmptySelection) {
    SceneObject* a = addCube(0, 3, 0);
    selectByPick({a});
    // Setting both flags by hand imitates a click that no frame has answered yet. The old
    // selection is dropped at once, but the wait goes on for as long as pickRequested stays up.
    input->awaitingPick = true;
    world->pickRequested = true;
    input->tick();
    input->tick();
    EXPECT_TRUE(input->awaitingPick);
    EXPECT_TRUE(input->selection.empty());
    expectBaseColour(a);

    world->pickedObjects.push_back(a);
    // An answered pick shows as a lowered pickRequested with the hits in the queue; only then does
    // the tick stop waiting.
    world->pickRequested = false;
    input->tick();
    EXPECT_FALSE(input->awaitingPick);
    EXPECT_EQ(input->selection, (std::vector<SceneObject*>{a}));
}

TEST_F(InputTest, AnObjectLeavingTheSelectionMidDragLosesItsDragGrid) {
    SceneObject* a = addCube(0, 3, 0);
    selectByPick({a});
    fake.modifiers = GLUT_ACTIVE_CTRL;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    input->tick();
    ASSERT_TRUE(a->dragged);
    // CTRL let go before the button: the release ends the drag and files a
    // pick, which the next tick collects before the drag step runs.
    fake.modifiers = 0;
    // This release does two things: it ends the drag begun with CTRL and, as CTRL is no longer
    // held, it also files a pick.
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 300, 300);
    world->pickRequested = false;  // served, with no hits
    input->tick();
    EXPECT_TRUE(input->selection.empty());
    // When the drag step runs, the object is no longer in the selection, so its dragged flag has
    // to be cleared as it leaves.
    EXPECT_FALSE(a->dragged);
    EXPECT_EQ(a->red, a->baseRed);
}

TEST_F(InputTest, ASecondClickBeforeTheTickSelectsWhatItHits) {
    SceneObject* a = addCube(0, 3, 0);
    SceneObject* b = addCube(10, 3, 0);
    // The first click was served by a frame; the second is still pending.
    world->pickedObjects.push_back(a);
    world->pickRequested = true;
    input->awaitingPick = true;
    input->tick();
    EXPECT_EQ(input->selection, (std::vector<SceneObject*>{a}));
    // The first click's hits are taken, but the wait must survive this tick. Ending it here would
    // leave the second click's hits uncollected.
    EXPECT_TRUE(input->awaitingPick);
    // The next frame serves the second click.
    world->pickedObjects.push_back(b);
    world->pickRequested = false;
    input->tick();
    // The second click replaces the first one's result instead of adding to it, and a goes back to
    // its base colour.
    EXPECT_EQ(input->selection, (std::vector<SceneObject*>{b}));
    EXPECT_FALSE(input->awaitingPick);
    EXPECT_TRUE(world->pickedObjects.empty());
    EXPECT_EQ(a->red, a->baseRed);
}

TEST_F(InputTest, ARepeatedPickOfTheSameObjectReselectsIt) {
    SceneObject* a = addCube(0, 3, 0);
    selectByPick({a});
    // The old selection must be cleared before the new hits are checked for repeats. Otherwise the
    // object would count as already selected and then be lost.
    selectByPick({a});
    EXPECT_EQ(input->selection, (std::vector<SceneObject*>{a}));
    expectColour(a, 1, 0, 0);
}

// ---- size edits and delete ----

TEST_F(InputTest, ShrinkingStopsAtTheFloorAndGrowingAdds) {
    SceneObject* a = addCube(0, 3, 0);
    input->selection = {a};
    input->onKeyDown('[', 0, 0);
    // Each tick takes off 0.5, starting from 3.0. The step from 0.5 would reach 0, so it is raised
    // to the floor of 0.1, and further ticks stay there.
    const float expected[] = {2.5f, 2.0f, 1.5f, 1.0f, 0.5f, 0.1f, 0.1f, 0.1f};
    for (float size : expected) {
        input->tick();
        EXPECT_EQ(a->size, size);
    }
    input->onKeyUp('[', 0, 0);
    input->onKeyDown(']', 0, 0);
    input->tick();
    // Growing starts from the floor value, 0.1 + 0.5 = 0.6, and not from the size that shrinking
    // would have reached without the floor.
    EXPECT_EQ(a->size, 0.6f);
    input->tick();
    EXPECT_EQ(a->size, 1.1f);
    input->onKeyUp(']', 0, 0);
    input->tick();
    EXPECT_EQ(a->size, 1.1f);
}

TEST_F(InputTest, GrowingAnUndersizedObjectStillHonoursTheFloor) {
    SceneObject* a = addCube(0, 3, 0);
    // One growth step gives -2.0 + 0.5 = -1.5, still under the floor, so the result is 0.1. The
    // floor therefore applies after growing as well as after shrinking.
    a->size = -2.0f;
    input->selection = {a};
    input->growHeld = true;
    input->tick();
    EXPECT_EQ(a->size, 0.1f);
}

TEST_F(InputTest, DeleteRemovesExactlyTheSelectionAndKeepsTheOrder) {
    std::vector<SceneObject*> cubes;
    for (int i = 0; i < 6; ++i)
        cubes.push_back(addCube(10.0f * i, 3, 0));
    // The cubes are picked in the reverse of their world order, so removal cannot rely on the
    // selection being sorted the way the world is.
    selectByPick({cubes[4], cubes[1]});
    // Code 127 is the ASCII delete character, which GLUT reports for the Delete key. The key only
    // raises a flag; the objects leave the world in the next tick.
    input->onKeyDown(127, 0, 0);
    EXPECT_TRUE(input->deleteRequested);
    input->tick();
    EXPECT_EQ(std::vector<SceneObject*>(world->objects.begin(), world->objects.end()),
              (std::vector<SceneObject*>{cubes[0], cubes[2], cubes[3], cubes[5]}));
    EXPECT_FALSE(input->deleteRequested);
    // The selection has to be emptied together with the removal, or it would go on pointing at
    // objects the world no longer holds.
    EXPECT_TRUE(input->selection.empty());
}

TEST_F(InputTest, DeleteWithAnEmptySelectionOnlyClearsTheFlag) {
    SceneObject* a = addCube(0, 3, 0);
    input->onKeyDown(127, 0, 0);
    input->tick();
    // The request must lapse even when there was nothing to delete. If it stayed up, the next
    // object selected would vanish without a new key press.
    EXPECT_FALSE(input->deleteRequested);
    ASSERT_EQ(world->objects.size(), 1u);
    EXPECT_EQ(world->objects[0], a);
}

// ---- drag ----

TEST_F(InputTest, DragTickAimsTheSelectionAtThePointerInGlRows) {
    SceneObject* a = addCube(0, 3, 0);
    SceneObject* b = addCube(10, 3, 0);
    input->selection = {a, b};
    input->dragging = true;
    input->dragX = 250;
    input->dragY = 100;
    fake.windowHeight = 700;  // read now, not the size the last tick stored
    // The drag step is called directly because a full tick would first refresh the stored window
    // size and hide which height the step uses. With the current height the row is 700 - 100 =
    // 600; the stored 600 would give 500.
    input->updateDrag();
    for (const SceneObject* o : {a, b}) {
        EXPECT_TRUE(o->dragged);
        EXPECT_EQ(o->targetWinX, 250);
        EXPECT_EQ(o->targetWinY, 600);
        // A dragged object moves relative to the point where it was grabbed, whereas a newly added
        // cube is sent to an absolute window position.
        EXPECT_TRUE(o->moveRelative);
        EXPECT_TRUE(o->movePending);
    }
    input->dragging = false;
    // The first tick after the drag has ended clears the dragged flag on the objects still
    // selected.
    input->tick();
    EXPECT_FALSE(a->dragged);
    EXPECT_FALSE(b->dragged);
}

TEST_F(InputTest, DragTickWithAnEmptySelectionChangesNothing) {
    SceneObject* a = addCube(0, 3, 0);
    input->dragging = true;
    input->dragX = 250;
    input->dragY = 100;
    input->tick();
    // An empty selection does not end the drag state; that is left to the button release.
    EXPECT_TRUE(input->dragging);
    EXPECT_FALSE(a->dragged);
    EXPECT_FALSE(a->movePending);
    EXPECT_EQ(a->targetWinX, 0);
}

// ---- feature switches ----

TEST_F(InputTest, SwitchedOffFeaturesSkipTheirTickSteps) {
    SceneObject* a = addCube(0, 3, 0);
    input->selection = {a};
    input->keyboardFlightEnabled = false;
    input->mouseLookEnabled = false;
    input->selectionEnabled = false;
    input->dragEnabled = false;
    input->objectEditEnabled = false;

    // The state is set directly, as if it had built up before the switches went off, so that every
    // step of the tick has something to do and must be seen to skip it.
    input->moveForward = 1;
    input->lookActive = true;
    input->lookDeltaX = 10;
    input->awaitingPick = true;
    input->dragging = true;
    input->shrinkHeld = true;
    input->deleteRequested = true;
    input->tick();

    EXPECT_EQ(camera.x, 0.0f);
    EXPECT_EQ(camera.yaw, 0.0f);
    // The look step is what lowers the rate to 0.05, so with that step skipped the camera keeps
    // its earlier 0.2.
    EXPECT_EQ(camera.steerRate, 0.2f);
    EXPECT_EQ(fake.warpCount, 0);
    EXPECT_EQ(input->lookDeltaX, 10);
    EXPECT_TRUE(input->awaitingPick);
    // A pick that is waiting would normally clear the selection on the next tick. With selection
    // switched off, both the wait and the selected object stay.
    EXPECT_EQ(input->selection, (std::vector<SceneObject*>{a}));
    EXPECT_FALSE(a->movePending);
    EXPECT_EQ(a->size, 3.0f);
    // The request is kept, not discarded: the tick neither removes the object nor lowers the flag.
    EXPECT_TRUE(input->deleteRequested);
    EXPECT_EQ(world->objects.size(), 1u);
}

TEST_F(InputTest, SwitchedOffFeaturesIgnoreTheirInput) {
    SceneObject* a = addCube(0, 3, 0);
    input->selection = {a};
    input->keyboardFlightEnabled = false;
    input->mouseLookEnabled = false;
    input->selectionEnabled = false;
    input->dragEnabled = false;

    input->onSpecialKeyDown(GLUT_KEY_UP, 0, 0);
    EXPECT_EQ(input->moveForward, 0);
    // The value is forced to 1 to show that key releases are ignored too, not just presses.
    input->moveForward = 1;
    input->onSpecialKeyUp(GLUT_KEY_UP, 0, 0);
    EXPECT_EQ(input->moveForward, 1);

    fake.modifiers = ctrl;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 10);
    EXPECT_FALSE(input->dragging);
    // Filling the selection directly does not recolour anything, so the base colour here shows
    // that the press did not tint the object as grabbed.
    expectColour(a, a->baseRed, a->baseGreen, a->baseBlue);

    fake.modifiers = 0;
    click(GLUT_LEFT_BUTTON, 10, 10);
    EXPECT_FALSE(input->bandActive);
    EXPECT_FALSE(world->pickRequested);
    EXPECT_FALSE(input->awaitingPick);

    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 10, 10);
    EXPECT_FALSE(input->lookActive);
    EXPECT_EQ(fake.warpCount, 0);
    // The fake still reads -1, so the ignored press never set a cursor shape.
    EXPECT_EQ(fake.cursorShape, -1);

    input->onKeyDown('m', 0, 0);
    EXPECT_FALSE(input->steering);
}

// ---- mouse: selection gestures ----

TEST_F(InputTest, TheClickThresholdSeparatesPointFromAreaPicks) {
    // The test is on the straight-line distance from press to release, and the threshold itself
    // counts as an area. Offsets (6, 8) give exactly 10, (6, 7) give about 9.2, and (-10, -8) give
    // about 12.8, so the direction does not matter.
    const struct {
        int releaseX, releaseY;
        bool area;
    } cases[] = {
        {106, 108, true},   // exactly 10 pixels away
        {106, 107, false},  // just under
        {100, 100, false},
        {90, 92, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.releaseX << ", " << c.releaseY);
        world->pickRequested = false;
        // These odd values are markers. An area pick must leave pickSize at 7 and a point pick
        // must leave the second corner at -5, which shows that each kind writes only its own
        // fields.
        world->pickSize = 7;
        world->pickX2 = world->pickY2 = -5;
        input->awaitingPick = false;
        input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
        EXPECT_TRUE(input->bandActive);
        input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, c.releaseX, c.releaseY);
        EXPECT_TRUE(world->pickRequested);
        EXPECT_TRUE(input->awaitingPick);
        EXPECT_FALSE(input->bandActive);
        EXPECT_EQ(world->pickRubberBand, c.area);
        if (c.area) {
            // Pick coordinates stay in mouse rows, counted from the top; only the overlay shapes
            // are flipped.
            EXPECT_EQ(world->pickX, 100);
            EXPECT_EQ(world->pickY, 100);
            EXPECT_EQ(world->pickX2, c.releaseX);
            EXPECT_EQ(world->pickY2, c.releaseY);
            EXPECT_EQ(world->pickSize, 7);
        } else {
            EXPECT_EQ(world->pickX, c.releaseX);  // the release point, not the press
            EXPECT_EQ(world->pickY, c.releaseY);
            EXPECT_EQ(world->pickSize, 1);
            EXPECT_EQ(world->pickX2, -5);
            EXPECT_EQ(world->pickY2, -5);
        }
    }
}

TEST_F(InputTest, BandMotionDrawsTheRectangleAndTheReleaseRemovesIt) {
    world->flightActive = true;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    input->onMouseDrag(300, 250);
    EXPECT_FALSE(world->flightActive);
    const SelectionRect* rect = findRect(*world, "select");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->x1, 100);
    // Both corners are flipped against the height of 600: 600 - 100 = 500 for the press and 600 -
    // 250 = 350 for the pointer.
    EXPECT_EQ(rect->y1, 500);
    EXPECT_EQ(rect->x2, 300);
    EXPECT_EQ(rect->y2, 350);
    EXPECT_EQ(rect->alpha, 0.2f);
    EXPECT_EQ(rect->red, 0.0f);
    EXPECT_EQ(rect->green, 0.0f);
    EXPECT_EQ(rect->blue, 0.0f);
    // Motion with a button down moves the overlay cursor too, just as plain motion does.
    const OverlayCursor* cursor = findCursor(*world, "cursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->x, 300);
    EXPECT_EQ(cursor->y, 350);

    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 300, 250);
    EXPECT_EQ(findRect(*world, "select"), nullptr);
}

TEST_F(InputTest, ALeftReleaseWithExactlyCtrlKeepsTheBandOpen) {
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    input->onMouseDrag(200, 200);
    fake.modifiers = ctrl;
    // With exactly CTRL held, this release does not finish the band: no pick is filed and the
    // rectangle stays registered.
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 200, 200);
    EXPECT_TRUE(input->bandActive);
    EXPECT_FALSE(world->pickRequested);
    EXPECT_FALSE(input->awaitingPick);
    ASSERT_NE(findRect(*world, "select"), nullptr);

    // The open band goes on following the pointer from the original press point, so row 260 gives
    // 600 - 260 = 340.
    input->onMouseDrag(250, 260);
    const SelectionRect* rect = findRect(*world, "select");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->x2, 250);
    EXPECT_EQ(rect->y2, 340);

    fake.modifiers = ctrl | shift;  // not exactly CTRL
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 250, 260);
    EXPECT_FALSE(input->bandActive);
    EXPECT_TRUE(world->pickRequested);
    // The band now spans 150 by 160 pixels, far past the threshold, so it is filed as an area
    // pick.
    EXPECT_TRUE(world->pickRubberBand);
    EXPECT_EQ(findRect(*world, "select"), nullptr);
}

// ---- mouse: drag ----

TEST_F(InputTest, ExactlyCtrlGrabsTheSelectionWhileCtrlShiftOpensABand) {
    SceneObject* a = addCube(12, 3, -4);
    SceneObject* b = addCube(20, 3, 6);
    input->selection = {a, b};

    // The modifiers are compared as a whole, not tested for the CTRL bit, so CTRL with SHIFT
    // counts as an ordinary press.
    fake.modifiers = ctrl | shift;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 150, 200);
    EXPECT_FALSE(input->dragging);
    EXPECT_TRUE(input->bandActive);
    EXPECT_EQ(input->pressX, 150);
    EXPECT_EQ(input->pressY, 200);
    EXPECT_FALSE(a->grabPending);
    expectBaseColour(a);

    // The band is closed by hand so that the next press starts from a clean state without filing a
    // pick.
    input->bandActive = false;
    fake.modifiers = ctrl;
    fake.windowHeight = 700;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 200);
    EXPECT_TRUE(input->dragging);
    EXPECT_FALSE(input->bandActive);
    EXPECT_EQ(input->dragX, 320);
    EXPECT_EQ(input->dragY, 200);
    for (const SceneObject* o : {a, b}) {
        EXPECT_EQ(o->grabWinX, 320);
        // The grab row uses the current window height, 700 - 200 = 500, while dragX and dragY keep
        // the raw mouse position and are flipped only when the tick aims the objects.
        EXPECT_EQ(o->grabWinY, 500);
        EXPECT_EQ(o->dragStartX, static_cast<double>(o->x));
        EXPECT_EQ(o->dragStartZ, static_cast<double>(o->z));
        EXPECT_TRUE(o->grabPending);
        // Pink marks an object that is being held; the release puts it back to the plain red of a
        // selected one.
        expectColour(o, 1.0f, 0.5f, 0.5f);
    }

    input->onMouseDrag(330, 190);
    EXPECT_EQ(input->dragX, 330);
    EXPECT_EQ(input->dragY, 190);

    fake.modifiers = ctrl;  // a release ends the drag whatever is held
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 330, 190);
    EXPECT_FALSE(input->dragging);
    EXPECT_FALSE(world->pickRequested);
    expectColour(a, 1, 0, 0);
    expectColour(b, 1, 0, 0);
}

TEST_F(InputTest, CtrlPressWithNothingSelectedDragsNothing) {
    SceneObject* a = addCube(12, 3, -4);
    fake.modifiers = ctrl;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 200);
    // The drag state starts even without a selection. It simply has no objects to act on, so the
    // unselected cube stays untouched.
    EXPECT_TRUE(input->dragging);
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 320, 200);
    EXPECT_FALSE(input->dragging);
    input->tick();
    EXPECT_FALSE(a->grabPending);
    EXPECT_FALSE(a->movePending);
    expectBaseColour(a);
}

// ---- mouse: look ----

TEST_F(InputTest, CtrlRightPressStartsMouseLookNotADrag) {
    fake.modifiers = ctrl;
    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 120, 80);
    EXPECT_FALSE(input->dragging);
    EXPECT_TRUE(input->lookActive);
    // The press point is remembered so that the pointer can be put back there when the look ends.
    EXPECT_EQ(input->lookPressX, 120);
    EXPECT_EQ(input->lookPressY, 80);
    EXPECT_EQ(input->lookRefX, 400);
    EXPECT_EQ(input->lookRefY, 300);
    EXPECT_EQ(fake.warpX, 400);
    EXPECT_EQ(fake.warpY, 300);
    EXPECT_EQ(fake.cursorShape, GLUT_CURSOR_NONE);

    // Two events between ticks both count from the centre.
    input->onMouseDrag(405, 300);
    input->onMouseDrag(410, 300);
    // The deltas add up: (405 - 400) + (410 - 400) = 15. The reference stays at the centre until a
    // tick warps the pointer.
    EXPECT_EQ(input->lookDeltaX, 15);
    EXPECT_EQ(input->lookDeltaY, 0);
    // An event at the centre itself, such as a warp can cause, adds nothing, so recentring does
    // not turn the camera.
    input->onMouseDrag(400, 300);
    EXPECT_EQ(input->lookDeltaX, 15);

    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 400, 300);
    EXPECT_FALSE(input->lookActive);
    // Movement not yet used by a tick is dropped on release, so it cannot leak into the next look.
    EXPECT_EQ(input->lookDeltaX, 0);
    EXPECT_EQ(fake.warpX, 120);
    EXPECT_EQ(fake.warpY, 80);
    EXPECT_EQ(fake.cursorShape, GLUT_CURSOR_INHERIT);
}

TEST_F(InputTest, ARightReleaseEndsADragAsWellAsMouseLook) {
    SceneObject* a = addCube(12, 3, -4);
    input->selection = {a};
    fake.modifiers = ctrl;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 320, 200);
    fake.modifiers = 0;
    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 320, 200);
    // CTRL was released between the two presses, so both gestures are now running at once.
    ASSERT_TRUE(input->dragging);
    ASSERT_TRUE(input->lookActive);
    // The release handler ends a drag whichever button comes up, and the object returns to the
    // selected colour.
    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 320, 200);
    EXPECT_FALSE(input->dragging);
    EXPECT_FALSE(input->lookActive);
    expectColour(a, 1, 0, 0);
}

// ---- keyboard ----

TEST_F(InputTest, ArrowPairsShareAnAxisAndTheLastReleaseStopsIt) {
    input->onSpecialKeyDown(GLUT_KEY_UP, 0, 0);
    EXPECT_EQ(input->moveForward, 1);
    input->onSpecialKeyDown(GLUT_KEY_DOWN, 0, 0);
    // Both keys write to the same value, so the latest press wins.
    EXPECT_EQ(input->moveForward, -1);
    // Releasing either key of the pair zeroes the axis. It moves again only when another key-down
    // arrives.
    input->onSpecialKeyUp(GLUT_KEY_UP, 0, 0);
    EXPECT_EQ(input->moveForward, 0);  // although down is still held
    input->onSpecialKeyDown(GLUT_KEY_DOWN, 0, 0);
    EXPECT_EQ(input->moveForward, -1);

    input->onSpecialKeyDown(GLUT_KEY_RIGHT, 0, 0);
    input->onSpecialKeyDown(GLUT_KEY_LEFT, 0, 0);
    EXPECT_EQ(input->moveSideways, -1);
    input->onSpecialKeyUp(GLUT_KEY_RIGHT, 0, 0);
    EXPECT_EQ(input->moveSideways, 0);

    // A special key without a command must leave both axes as they are, on the press and on the
    // release.
    input->onSpecialKeyDown(GLUT_KEY_F1, 0, 0);
    input->onSpecialKeyUp(GLUT_KEY_F1, 0, 0);
    EXPECT_EQ(input->moveForward, -1);
    EXPECT_EQ(input->moveSideways, 0);
}

TEST_F(InputTest, CharacterKeysStopAFlightArrowsAndKeyUpsDoNot) {
    world->flightActive = true;
    input->onSpecialKeyDown(GLUT_KEY_UP, 0, 0);
    input->onSpecialKeyUp(GLUT_KEY_UP, 0, 0);
    input->onKeyUp('x', 0, 0);
    EXPECT_TRUE(world->flightActive);

    // The letter x has no command, yet its key-down still ends the flight. The checks that follow
    // make sure that nothing else changed.
    input->onKeyDown('x', 0, 0);
    EXPECT_FALSE(world->flightActive);
    EXPECT_FALSE(input->shrinkHeld || input->growHeld || input->deleteRequested ||
                 input->steering || fake.exitRequested);
    EXPECT_FALSE(world->texturesEnabled || world->groundLit);
    EXPECT_TRUE(world->objects.empty());
    EXPECT_EQ(world->messageLines[5], "");
}

TEST_F(InputTest, HeldEditKeysSetAndClearTheirFlags) {
    input->onKeyUp('[', 0, 0);  // without a key-down: just clears
    EXPECT_FALSE(input->shrinkHeld);
    input->onKeyDown('[', 0, 0);
    input->onKeyDown(']', 0, 0);
    // Shrink and grow have separate flags, so both can be held at once and letting go of one
    // leaves the other set.
    EXPECT_TRUE(input->shrinkHeld);
    EXPECT_TRUE(input->growHeld);
    input->onKeyUp('[', 0, 0);
    EXPECT_FALSE(input->shrinkHeld);
    EXPECT_TRUE(input->growHeld);
    input->onKeyUp(']', 0, 0);
    EXPECT_FALSE(input->growHeld);
}

TEST_F(InputTest, ToggleKeysInvertTheirSwitches) {
    input->onKeyDown('t', 0, 0);
    input->onKeyDown('y', 0, 0);
    input->onKeyDown('m', 0, 0);
    EXPECT_TRUE(world->texturesEnabled);
    EXPECT_TRUE(world->groundLit);
    EXPECT_TRUE(input->steering);
    input->onKeyDown('t', 0, 0);
    input->onKeyDown('y', 0, 0);
    input->onKeyDown('m', 0, 0);
    // The switches are all off again by now, so an upper-case T treated as a toggle would show up
    // as textures turned on.
    input->onKeyDown('T', 0, 0);  // upper case has no command
    EXPECT_FALSE(world->texturesEnabled);
    EXPECT_FALSE(world->groundLit);
    EXPECT_FALSE(input->steering);
}

TEST_F(InputTest, EscRequestsExitWithStatusZero) {
    // Code 27 is the ASCII escape character. The fake records the request and its status, so the
    // test can go on and check them.
    input->onKeyDown(27, 0, 0);
    EXPECT_TRUE(fake.exitRequested);
    EXPECT_EQ(fake.exitStatus, 0);
}

TEST_F(InputTest, ETwiceRegistersOneDemoMenuAndRRemovesIt) {
    input->onKeyDown('e', 500, 100);
    // A different position is passed the second time so that the centre shows which of the two
    // calls made the menu.
    input->onKeyDown('e', 20, 20);
    ASSERT_EQ(world->menus.size(), 1u);
    EXPECT_EQ(world->menus[0]->title, "test");
    EXPECT_EQ(world->menus[0]->centreX, 500.0f);  // the first one stays
    EXPECT_EQ(world->menus[0]->items.size(), 7u);
    input->onKeyDown('r', 0, 0);
    EXPECT_TRUE(world->menus.empty());
    // Removing the menu when none is registered must change nothing.
    input->onKeyDown('r', 0, 0);
    EXPECT_TRUE(world->menus.empty());
}

TEST_F(InputTest, NAddsACubeBoundForTheWindowCentre) {
    fake.windowWidth = 1001;  // halves round toward zero
    fake.windowHeight = 701;
    fake.screenWidth = 1920;  // a window out of full screen: the screen is no guide
    fake.screenHeight = 1080;
    input->onKeyDown('n', 0, 0);
    input->onKeyDown('n', 0, 0);
    ASSERT_EQ(world->objects.size(), 2u);
    for (const SceneObject* cube : world->objects) {
        EXPECT_EQ(cube->shape, ObjectShape::Cube);
        EXPECT_EQ(cube->x, 0.0f);
        EXPECT_EQ(cube->y, 3.0f);
        EXPECT_EQ(cube->z, 0.0f);
        EXPECT_EQ(cube->size, 3.0f);
        EXPECT_EQ(cube->camera, &camera);
        EXPECT_TRUE(cube->movePending);
        EXPECT_FALSE(cube->moveRelative);
        EXPECT_EQ(cube->targetWinX, 500);
        // The halved height is 701 / 2 = 350 in whole numbers and is then flipped to 701 - 350 =
        // 351, one row off a plain half.
        EXPECT_EQ(cube->targetWinY, 701 - 350);  // flipped against the window
    }
    // Each press adds an object of its own, even though both cubes start at the same place.
    EXPECT_NE(world->objects[0], world->objects[1]);
}

TEST_F(InputTest, DigitsStoreWithExactlyAltAndRecallOtherwise) {
    camera = Camera(40.0f, 30.0f, -20.0f, 15.0f, -10.0f);
    fake.modifiers = alt;
    input->onKeyDown('3', 0, 0);
    const Bookmark* slot = world->bookmarks[3];
    EXPECT_TRUE(slot->isSet);
    EXPECT_EQ(slot->x, 40.0f);
    EXPECT_EQ(slot->yaw, 15.0f);
    EXPECT_EQ(world->messageLines[5], "Bookmarked Location: 3");
    EXPECT_FALSE(world->flightActive);

    // The camera is moved away first, so a key press that stored again instead of recalling would
    // overwrite the slot and give a different target.
    camera = Camera(cameraStartPose);
    // ALT together with CTRL is not exactly ALT, so the digit recalls.
    fake.modifiers = ctrl | alt;
    input->onKeyDown('3', 0, 0);
    EXPECT_TRUE(world->flightActive);
    EXPECT_EQ(world->flightTarget.x, 40.0f);
    EXPECT_EQ(world->messageLines[5], "Recalled Location: 3");

    fake.modifiers = 0;
    // The key-down ends the running flight as any character key does, and an unset slot gives no
    // target for a new one.
    input->onKeyDown('7', 0, 0);  // never stored: only the message
    EXPECT_FALSE(world->flightActive);
    EXPECT_FALSE(world->bookmarks[7]->isSet);
    EXPECT_EQ(world->messageLines[5], "Recalled Location: 7");
}

TEST_F(InputTest, SpaceFliesOnlyToASingleSelectedObject) {
    SceneObject* a = addCube(100, 10, 50);
    SceneObject* b = addCube(200, 10, 50);
    input->selection = {a, b};
    // With two objects, or with none, there is no single target, so no flight starts.
    input->onKeyDown(' ', 0, 0);
    EXPECT_FALSE(world->flightActive);
    input->selection = {};
    input->onKeyDown(' ', 0, 0);
    EXPECT_FALSE(world->flightActive);
    input->selection = {a};
    input->onKeyDown(' ', 0, 0);
    EXPECT_TRUE(world->flightActive);
    // The flight ends beside the object and not inside it: the target lies 6 units further along x
    // and 6 units higher, 100 + 6 = 106 and 10 + 6 = 16.
    EXPECT_EQ(world->flightTarget.x, 106.0f);
    EXPECT_EQ(world->flightTarget.y, 16.0f);
}
