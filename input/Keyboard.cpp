// Keyboard commands. Character keys act through the table below; digits
// store and recall camera bookmarks; the arrow keys fly the camera while
// held. Every character key first stops a running camera flight.
//
// Key          Effect
// Esc          quit (exit status 0)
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
// ALT + 0-9    store the camera as bookmark 0-9 (lock keys and a SHIFT the
//              layout needs for the digit do not count)
// arrows       fly forward, backward, left, right while held
// Other character keys only stop a flight. Under CTRL the digits, brackets,
// Space, Delete and Esc are the key itself: CTRL+8 recalls bookmark 8,
// CTRL+] grows, CTRL+Esc quits. A letter under CTRL is another key, as under
// SHIFT, and does nothing.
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

// X makes a control code of CTRL with some keys, and several keys share
// one: 0 (CTRL+2, CTRL+space), 27 (Esc, CTRL+3, CTRL+[), 28 to 31 (CTRL+4
// to 7, CTRL+\ ] ^ _ /) and 127 (DEL, CTRL+8).
bool sharedUnderCtrl(unsigned char key) {
    return key == 0 || (key >= 27 && key <= 31) || key == 127;
}

// The character of the key the user pressed, for a shared code decided by
// the key itself. A key the toolkit cannot name counts as no key at all,
// rather than as a guess that could delete the selection or quit.
unsigned char keyAsPressed(unsigned char key) {
    if (!sharedUnderCtrl(key))
        return key;
    int modifiers = toolkitModifiers();
    if (modifiers < 0 || (modifiers & GLUT_ACTIVE_CTRL) == 0)
        return key;
    int plain = toolkitKeyWithoutCtrl();
    return plain >= 0 && plain <= 255 ? static_cast<unsigned char>(plain) : 0;
}

// The modifiers that choose between storing and recalling a bookmark. A
// SHIFT the layout needs to type the digit (AZERTY's digit row) is part of
// typing it, not a modifier the user added; one the digit does without
// (its key gives the digit with SHIFT and without) still counts. A key the
// toolkit cannot name keeps every modifier.
int bookmarkModifiers(unsigned char digit) {
    int modifiers = toolkitModifiers();
    if (modifiers > 0 && (modifiers & GLUT_ACTIVE_SHIFT) != 0 && toolkitKeyCode() != 0 &&
        toolkitKeyWithoutShift() != digit)
        modifiers &= ~GLUT_ACTIVE_SHIFT;
    return modifiers;
}

struct KeyCommand {
    unsigned char key;
    void (*run)(InputController& input, int x, int y);
};

// The character-key commands, in the order of the key list above.
// clang-format off
const KeyCommand keyCommands[] = {
    {27, [](InputController&, int, int) { toolkitExit(0); }},
    {' ',
     [](InputController& input, int, int) {
         if (input.selection.size() == 1)
             input.view->world->flyToObject(input.selection[0], flyToObjectSpeed);
     }},
    {'[', [](InputController& input, int, int) { input.holdKey(InputController::heldShrink); }},
    {']', [](InputController& input, int, int) { input.holdKey(InputController::heldGrow); }},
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

void InputController::onKeyDown(unsigned char typed, int x, int y) {
    unsigned char key = keyAsPressed(typed);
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
        if (bookmarkModifiers(key) == exactlyAlt) {
            world->storeBookmark(slot);
            world->setMessage(bookmarkMessageLine, "Bookmarked Location: " + digit);
        } else {
            world->recallBookmark(slot, recallSpeed);
            world->setMessage(bookmarkMessageLine, "Recalled Location: " + digit);
        }
    }
}

// The release is matched to the press by the physical key, since a
// modifier pressed meanwhile changes the character: `]` held, then CTRL,
// lets go as CTRL+], code 29. The toolkit has reported the key code of this
// release already (releaseKeyCode); the character still lets go of a key
// whose code it did not give.
void InputController::onKeyUp(unsigned char typed, int, int) {
    unsigned char key = keyAsPressed(typed);
    releaseKeyCode(toolkitKeyCode());
    if (key == '[')
        letGo(heldShrink);
    else if (key == ']')
        letGo(heldGrow);
}

void InputController::onSpecialKeyDown(int key, int, int) {
    if (!keyboardFlightEnabled)
        return;
    switch (key) {
    case GLUT_KEY_LEFT: holdKey(heldLeft); break;
    case GLUT_KEY_UP: holdKey(heldUp); break;
    case GLUT_KEY_RIGHT: holdKey(heldRight); break;
    case GLUT_KEY_DOWN: holdKey(heldDown); break;
    default: break;
    }
}

void InputController::onSpecialKeyUp(int key, int, int) {
    releaseKeyCode(toolkitKeyCode());
    if (!keyboardFlightEnabled)
        return;
    switch (key) {
    case GLUT_KEY_LEFT: letGo(heldLeft); break;
    case GLUT_KEY_RIGHT: letGo(heldRight); break;
    case GLUT_KEY_UP: letGo(heldUp); break;
    case GLUT_KEY_DOWN: letGo(heldDown); break;
    default: break;
    }
}

// Up and down share one axis, left and right the other: a key of a pair
// sets its direction, and the release of either stops that axis.
void InputController::holdKey(HeldKey key) {
    heldKeyCodes[key] = toolkitKeyCode();
    switch (key) {
    case heldUp: moveForward = 1; break;
    case heldDown: moveForward = -1; break;
    case heldLeft: moveSideways = -1; break;
    case heldRight: moveSideways = 1; break;
    case heldGrow: growHeld = true; break;
    case heldShrink: shrinkHeld = true; break;
    default: break;
    }
}

void InputController::letGo(HeldKey key) {
    heldKeyCodes[key] = 0;
    switch (key) {
    case heldUp:
    case heldDown: moveForward = 0; break;
    case heldLeft:
    case heldRight: moveSideways = 0; break;
    case heldGrow: growHeld = false; break;
    case heldShrink: shrinkHeld = false; break;
    default: break;
    }
}

void InputController::releaseKeyCode(int code) {
    if (code == 0)
        return;
    for (int key = 0; key < heldKeyCount; ++key)
        if (heldKeyCodes[key] == code)
            letGo(static_cast<HeldKey>(key));
}

void InputController::onFocusLost() {
    for (int key = 0; key < heldKeyCount; ++key)
        letGo(static_cast<HeldKey>(key));
    releaseButtons();
}
