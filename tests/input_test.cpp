// Input controller: the key commands, driven against a real camera and
// world with the toolkit answering from the fake, and the whole road of a
// click through the real frame. The tick and the mouse gestures are tested
// without a window (input_model_test.cpp).
#include "camera/Camera.h"
#include "input/InputController.h"
#include "menus/RadialMenu.h"
#include "objects/SceneObject.h"
#include "overlay/Overlay.h"
#include "tests/GlTest.h"
#include "tests/InputTestSupport.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <memory>
#include <string>
#include <vector>

using InputTest = InputFixture<WorldTest>;

// ---- keyboard ----

TEST_F(InputTest, ArrowPairsShareAnAxisAndTheLastReleaseStopsIt) {
    input->onSpecialKeyDown(GLUT_KEY_UP, 0, 0);
    EXPECT_EQ(input->moveForward, 1);
    input->onSpecialKeyDown(GLUT_KEY_DOWN, 0, 0);
    EXPECT_EQ(input->moveForward, -1);
    input->onSpecialKeyUp(GLUT_KEY_UP, 0, 0);
    EXPECT_EQ(input->moveForward, 0);  // although down is still held
    input->onSpecialKeyDown(GLUT_KEY_DOWN, 0, 0);
    EXPECT_EQ(input->moveForward, -1);

    input->onSpecialKeyDown(GLUT_KEY_RIGHT, 0, 0);
    input->onSpecialKeyDown(GLUT_KEY_LEFT, 0, 0);
    EXPECT_EQ(input->moveSideways, -1);
    input->onSpecialKeyUp(GLUT_KEY_RIGHT, 0, 0);
    EXPECT_EQ(input->moveSideways, 0);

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
    input->onKeyDown('T', 0, 0);  // upper case has no command
    EXPECT_FALSE(world->texturesEnabled);
    EXPECT_FALSE(world->groundLit);
    EXPECT_FALSE(input->steering);
}

TEST_F(InputTest, EscRequestsExitWithStatusZero) {
    input->onKeyDown(27, 0, 0);
    EXPECT_TRUE(fake.exitRequested);
    EXPECT_EQ(fake.exitStatus, 0);
}

TEST_F(InputTest, TwentySevenWithCtrlIsNotTheEscKey) {
    // CTRL+3, CTRL+ALT+3 and CTRL+[ reach the handler as 27 under X.
    world->flightActive = true;
    for (int mask : {GLUT_ACTIVE_CTRL, GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT}) {
        fake.modifiers = mask;
        input->onKeyDown(27, 0, 0);
        EXPECT_FALSE(fake.exitRequested) << "mask " << mask;
    }
    EXPECT_FALSE(world->flightActive);  // it still stops a flight
    fake.modifiers = GLUT_ACTIVE_SHIFT;
    input->onKeyDown(27, 0, 0);
    EXPECT_TRUE(fake.exitRequested);
}

TEST_F(InputTest, ETwiceRegistersOneDemoMenuAndRRemovesIt) {
    input->onKeyDown('e', 500, 100);
    input->onKeyDown('e', 20, 20);
    ASSERT_EQ(world->menus.size(), 1u);
    EXPECT_EQ(world->menus[0]->title, "test");
    EXPECT_EQ(world->menus[0]->centreX, 500.0f);  // the first one stays
    EXPECT_EQ(world->menus[0]->items.size(), 7u);
    input->onKeyDown('r', 0, 0);
    EXPECT_TRUE(world->menus.empty());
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
        EXPECT_EQ(cube->targetWinY, 701 - 350);  // flipped against the window
    }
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

    camera = Camera(0.0f, 20.0f, 0.0f, 0.0f, -30.0f);
    fake.modifiers = ctrl | alt;
    input->onKeyDown('3', 0, 0);
    EXPECT_TRUE(world->flightActive);
    EXPECT_EQ(world->flightTarget.x, 40.0f);
    EXPECT_EQ(world->messageLines[5], "Recalled Location: 3");

    fake.modifiers = 0;
    input->onKeyDown('7', 0, 0);  // never stored: only the message
    EXPECT_FALSE(world->flightActive);
    EXPECT_FALSE(world->bookmarks[7]->isSet);
    EXPECT_EQ(world->messageLines[5], "Recalled Location: 7");
}

TEST_F(InputTest, SpaceFliesOnlyToASingleSelectedObject) {
    SceneObject* a = addCube(100, 10, 50);
    SceneObject* b = addCube(200, 10, 50);
    input->selection = {a, b};
    input->onKeyDown(' ', 0, 0);
    EXPECT_FALSE(world->flightActive);
    input->selection = {};
    input->onKeyDown(' ', 0, 0);
    EXPECT_FALSE(world->flightActive);
    input->selection = {a};
    input->onKeyDown(' ', 0, 0);
    EXPECT_TRUE(world->flightActive);
    EXPECT_EQ(world->flightTarget.x, 106.0f);
    EXPECT_EQ(world->flightTarget.y, 16.0f);
}

// ---- the whole road: gesture, frame, tick ----

// The application's own input controller and frame, as the program runs them.
class InputThroughTheFrame : public ApplicationTest {
protected:
    void click(int x, int y) {
        app.input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
        app.input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
    }
};

TEST_F(InputThroughTheFrame, AClickOnACubeSelectsItAfterTheNextFrameAndTick) {
    World* world = app.world;
    InputController* input = app.input;
    removeStartObjects();
    // With the start-up camera this cube sits under the window centre.
    SceneObject* cube = addCube(29.44486f, 3.0f, 0.0f);
    SceneObject* aside = addCube(29.44486f, 3.0f, 60.0f);
    click(400, 300);
    input->tick();
    EXPECT_TRUE(input->awaitingPick);  // not served yet
    app.composeFrame();
    EXPECT_FALSE(world->pickRequested);
    input->tick();
    EXPECT_FALSE(input->awaitingPick);
    EXPECT_EQ(input->selection, (std::vector<SceneObject*>{cube}));
    expectColour(cube, 1, 0, 0);
    expectBaseColour(aside);

    // A click on empty sky empties the selection again.
    click(400, 20);
    app.composeFrame();
    input->tick();
    EXPECT_TRUE(input->selection.empty());
    expectBaseColour(cube);
}
