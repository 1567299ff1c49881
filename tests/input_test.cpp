// Input controller: the whole road of a click through the real frame. The
// tick, the mouse gestures and the key commands are tested without a window
// (input_model_test.cpp).
#include "camera/Camera.h"
#include "input/InputController.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "tests/InputTestSupport.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <vector>

// For input tests that need the real window; those that only touch the
// model go in input_model_test.cpp.
using InputTest = InputFixture<WorldTest>;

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
