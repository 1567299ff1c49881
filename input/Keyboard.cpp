// Keyboard commands. Character keys act through the table below; digits
// store and recall camera bookmarks; the arrow keys fly the camera while
// held. Every character key first stops a running camera flight.
//
// Key          Effect
// Esc          quit (exit status 0); not with CTRL held
// space        fly to the selected object (exactly one selected)
// [  (held)    shrink the selection
// ]  (held)    grow the selection
// DEL          delete the selection
// e            open the demo radial menu "test" at the pointer
// n            add a cube under the window centre
// r            close the menu "test"
// t            sky box and ground textures on/off
// y            ground lighting on/off
// m            steering mode on/off (with mouse-look enabled)
// 0-9          fly to bookmark 0-9
// ALT + 0-9    store the camera as bookmark 0-9
// arrows       fly forward, backward, left, right while held
// Other character keys only stop a flight.
#include "input/InputController.h"

#include "menus/RadialMenu.h"
#include "objects/SceneObject.h"
#include "platform/Toolkit.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <string>

namespace {
constexpr int exactlyAlt = GLUT_ACTIVE_ALT;  // the whole modifier mask
constexpr float flyToObjectSpeed = 200.0f;   // scene units per frame
constexpr float recallSpeed = 2.0f;          // scene units per frame
constexpr unsigned bookmarkMessageLine = 5;
const char* const demoMenuTitle = "test";
constexpr float newCubeX = 0.0f, newCubeY = 3.0f, newCubeZ = 0.0f;

struct KeyCommand {
    unsigned char key;
    void (*run)(InputController& input, int x, int y);
};

// The character-key commands, in the order of the key list above.
// clang-format off
const KeyCommand keyCommands[] = {
    {27,
     [](InputController&, int, int) {
         // X delivers CTRL+3 and CTRL+[ as 27 too; only the Esc key quits.
         if ((toolkitModifiers() & GLUT_ACTIVE_CTRL) == 0)
             toolkitExit(0);
     }},
    {' ',
     [](InputController& input, int, int) {
         if (input.selection.size() == 1)
             input.view->world->flyToObject(input.selection[0], flyToObjectSpeed);
     }},
    {'[', [](InputController& input, int, int) { input.shrinkHeld = true; }},
    {']', [](InputController& input, int, int) { input.growHeld = true; }},
    {127, [](InputController& input, int, int) { input.deleteRequested = true; }},
    {'e',
     [](InputController& input, int x, int y) {
         input.view->world->addMenu(buildDemoMenu(x, y));
     }},
    {'n',
     [](InputController& input, int, int) {
         SceneObject* cube = new SceneObject(newCubeX, newCubeY, newCubeZ);
         // The window's centre, not the screen's: the window manager may
         // take the window out of full screen.
         cube->placeAtScreenPoint(static_cast<float>(toolkitWindowWidth() / 2),
                                  static_cast<float>(toolkitWindowHeight() / 2));
         cube->camera = input.view->camera;
         input.view->world->addObject(cube);
     }},
    {'r', [](InputController& input, int, int) { input.view->world->removeMenu(demoMenuTitle); }},
    {'t',
     [](InputController& input, int, int) {
         input.view->world->texturesEnabled = !input.view->world->texturesEnabled;
     }},
    {'y',
     [](InputController& input, int, int) {
         input.view->world->groundLit = !input.view->world->groundLit;
     }},
    {'m',
     [](InputController& input, int, int) {
         if (input.mouseLookEnabled)
             input.steering = !input.steering;
     }},
};
// clang-format on
}  // namespace

void InputController::onKeyDown(unsigned char key, int x, int y) {
    World* world = view->world;
    // A command below may start a new flight.
    world->flightActive = false;
    for (const KeyCommand& command : keyCommands) {
        if (command.key == key) {
            command.run(*this, x, y);
            break;
        }
    }
    if (key >= '0' && key <= '9') {
        unsigned slot = static_cast<unsigned>(key - '0');
        std::string digit(1, static_cast<char>(key));
        if (toolkitModifiers() == exactlyAlt) {
            world->storeBookmark(slot);
            world->setMessage(bookmarkMessageLine, "Bookmarked Location: " + digit);
        } else {
            world->recallBookmark(slot, recallSpeed);
            world->setMessage(bookmarkMessageLine, "Recalled Location: " + digit);
        }
    }
}

void InputController::onKeyUp(unsigned char key, int, int) {
    if (key == '[')
        shrinkHeld = false;
    else if (key == ']')
        growHeld = false;
}

void InputController::onSpecialKeyDown(int key, int, int) {
    if (!keyboardFlightEnabled)
        return;
    switch (key) {
    case GLUT_KEY_LEFT: moveSideways = -1; break;
    case GLUT_KEY_UP: moveForward = 1; break;
    case GLUT_KEY_RIGHT: moveSideways = 1; break;
    case GLUT_KEY_DOWN: moveForward = -1; break;
    default: break;
    }
}

void InputController::onSpecialKeyUp(int key, int, int) {
    if (!keyboardFlightEnabled)
        return;
    switch (key) {
    case GLUT_KEY_LEFT:
    case GLUT_KEY_RIGHT: moveSideways = 0; break;
    case GLUT_KEY_UP:
    case GLUT_KEY_DOWN: moveForward = 0; break;
    default: break;
    }
}
