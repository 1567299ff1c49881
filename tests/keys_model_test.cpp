// Keys as the user pressed them, and held keys that always let go: the input
// controller against a real world and camera with no window (GL calls are
// no-ops without a context), the key events answered by the toolkit fake as
// X describes them.
#include "tests/InputTestSupport.h"
#include "tests/ModelTest.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

namespace {
constexpr int unknown = -1;

// X key codes of a common PC keyboard; any distinct numbers would do.
constexpr int keyEight = 17, keyThree = 12, keyFive = 14, keyDelete = 119, keyEsc = 9;
constexpr int keyBracketRight = 35, keyBracketLeft = 34, keyUp = 111, keyLeft = 113;

class Keys : public InputFixture<WorldModelTest> {
protected:
    // One key event as X hands it over: the character it made, the
    // modifiers, the physical key, and what the key gives without CTRL.
    void event(int modifiers, int code, int plain) {
        fake.modifiers = modifiers;
        fake.keyCode = code;
        fake.keyWithoutCtrl = plain;
    }
    void press(unsigned char typed, int modifiers, int code, int plain = unknown) {
        event(modifiers, code, plain);
        input->onKeyDown(typed, 0, 0);
    }
    void release(unsigned char typed, int modifiers, int code, int plain = unknown) {
        event(modifiers, code, plain);
        input->onKeyUp(typed, 0, 0);
    }
    void pressSpecial(int key, int code) {
        event(0, code, unknown);
        input->onSpecialKeyDown(key, 0, 0);
    }
    void releaseSpecial(int key, int modifiers, int code) {
        event(modifiers, code, unknown);
        input->onSpecialKeyUp(key, 0, 0);
    }
};

// ---- codes that X shares between keys under CTRL ----

struct SharedCode {
    const char* pressed;
    unsigned char typed;  // what X makes of it
    int modifiers;
    int code;
    int plain;            // the key without CTRL
    std::string message;  // on line 5
    bool deletes, quits, grows, shrinks;
};

// clang-format off
const SharedCode sharedCodes[] = {
    {"CTRL+8",             127, ctrl,        keyEight,        '8',     "Recalled Location: 8", false, false, false, false},
    {"CTRL+ALT+3",         27,  ctrl | alt,  keyThree,        '3',     "Recalled Location: 3", false, false, false, false},
    {"CTRL+2",             0,   ctrl,        13,              '2',     "Recalled Location: 2", false, false, false, false},
    {"CTRL+Delete",        127, ctrl,        keyDelete,       127,     "",                     true,  false, false, false},
    {"CTRL+Esc",           27,  ctrl,        keyEsc,          27,      "",                     false, true,  false, false},
    {"CTRL+]",             29,  ctrl,        keyBracketRight, ']',     "",                     false, false, true,  false},
    {"CTRL+[",             27,  ctrl,        keyBracketLeft,  '[',     "",                     false, false, false, true},
    {"CTRL+\\",            28,  ctrl,        51,              '\\',    "",                     false, false, false, false},
    // The key cannot be named: neither reading is taken.
    {"CTRL+? 127",         127, ctrl,        0,               unknown, "",                     false, false, false, false},
    {"CTRL+ALT+? 27",      27,  ctrl | alt,  0,               unknown, "",                     false, false, false, false},
    // Not shared: as before, whatever the toolkit says of the key.
    {"Delete",             127, 0,           keyDelete,       unknown, "",                     true,  false, false, false},
    {"SHIFT+Esc",          27,  shift,       keyEsc,          unknown, "",                     false, true,  false, false},
    {"CTRL+t",             20,  ctrl,        28,              't',     "",                     false, false, false, false},
};
// clang-format on

TEST_F(Keys, ASharedCodeUnderCtrlActsAsTheKeyPressed) {
    for (const SharedCode& c : sharedCodes) {
        SCOPED_TRACE(c.pressed);
        fake.exitRequested = false;
        world->messageLines[5] = "";
        input->deleteRequested = input->growHeld = input->shrinkHeld = false;
        world->flightActive = true;
        bool textures = world->texturesEnabled;

        press(c.typed, c.modifiers, c.code, c.plain);
        EXPECT_FALSE(world->flightActive);  // every character key stops a flight
        EXPECT_EQ(world->messageLines[5], c.message);
        EXPECT_EQ(input->deleteRequested, c.deletes);
        EXPECT_EQ(fake.exitRequested, c.quits);
        if (c.quits) {
            EXPECT_EQ(fake.exitStatus, 0);
        }
        EXPECT_EQ(input->growHeld, c.grows);
        EXPECT_EQ(input->shrinkHeld, c.shrinks);
        EXPECT_EQ(world->texturesEnabled, textures);
    }
}

TEST_F(Keys, CtrlAltDigitRecallsWhatAltStored) {
    camera = Camera(40.0f, 30.0f, -20.0f, 15.0f, -10.0f);
    press('3', alt, keyThree);
    ASSERT_EQ(world->messageLines[5], "Bookmarked Location: 3");
    camera = Camera(cameraStartPose);
    press(27, ctrl | alt, keyThree, '3');
    EXPECT_TRUE(world->flightActive);
    EXPECT_EQ(world->flightTarget.x, 40.0f);
}

// ---- digits as the layout types them ----

// A digit key with ALT, as each layout hands it over: the modifiers the
// toolkit reports (lock keys are never among them) and what the key gives
// without SHIFT.
struct LayoutDigit {
    const char* pressed;
    unsigned char typed;
    int modifiers;
    int code;
    int plain;         // without CTRL
    int withoutShift;  // without SHIFT
    std::string message;
};

// clang-format off
const LayoutDigit layoutDigits[] = {
    // AZERTY types 3 with SHIFT on the key that gives " alone.
    {"AZERTY: ALT+SHIFT+3",      '3', alt | shift,        keyThree, unknown, '"',     "Bookmarked Location: 3"},
    {"AZERTY: SHIFT+3",          '3', shift,              keyThree, unknown, '"',     "Recalled Location: 3"},
    {"AZERTY: CTRL+ALT+SHIFT+3", 27,  ctrl | alt | shift, keyThree, '3',     27,      "Recalled Location: 3"},
    // Czech gives a letter no character stands for without SHIFT.
    {"Czech: ALT+SHIFT+2",       '2', alt | shift,        13,       unknown, unknown, "Bookmarked Location: 2"},
    // A SHIFT the digit does without is the user's own.
    {"ALT+SHIFT+3, 3 either way",'3', alt | shift,        keyThree, unknown, '3',     "Recalled Location: 3"},
    // Nobody can say what the key gives: every modifier counts.
    {"ALT+SHIFT+3, key unknown", '3', alt | shift,        0,        unknown, unknown, "Recalled Location: 3"},
    {"QWERTY: ALT+3",            '3', alt,                keyThree, unknown, '3',     "Bookmarked Location: 3"},
};
// clang-format on

TEST_F(Keys, ASHIFTTheLayoutNeedsForTheDigitDoesNotCountAgainstExactlyAlt) {
    for (const LayoutDigit& c : layoutDigits) {
        SCOPED_TRACE(c.pressed);
        world->messageLines[5] = "";
        fake.keyWithoutShift = c.withoutShift;
        press(c.typed, c.modifiers, c.code, c.plain);
        EXPECT_EQ(world->messageLines[5], c.message);
    }
}

// ---- held keys ----

// A release matched to its press by the physical key, whatever the
// modifiers made of it in between.
struct Release {
    const char* how;
    unsigned char typed;
    int modifiers;
    int plain;
};

TEST_F(Keys, AHeldKeyLetsGoAtItsReleaseWhateverTheModifiers) {
    const Release releases[] = {
        {"plain", ']', 0, unknown},
        {"under CTRL", 29, ctrl, ']'},
        {"under CTRL, key unnamed", 29, ctrl, unknown},
        {"under SHIFT", '}', shift, unknown},
        {"under ALT", ']', alt, unknown},
    };
    for (const Release& r : releases) {
        SCOPED_TRACE(r.how);
        press(']', 0, keyBracketRight);
        ASSERT_TRUE(input->growHeld);
        release(r.typed, r.modifiers, keyBracketRight, r.plain);
        EXPECT_FALSE(input->growHeld);
    }
    press('[', 0, keyBracketLeft);
    release(27, ctrl, keyBracketLeft, '[');
    EXPECT_FALSE(input->shrinkHeld);
}

TEST_F(Keys, AnotherKeysReleaseKeepsTheKeyHeld) {
    press(']', 0, keyBracketRight);
    // CTRL+5 lets go as 29 too, the code of CTRL+].
    release(29, ctrl, keyFive, '5');
    EXPECT_TRUE(input->growHeld);
    pressSpecial(GLUT_KEY_UP, keyUp);
    release('x', 0, 53);
    EXPECT_EQ(input->moveForward, 1);
}

TEST_F(Keys, AnArrowLetsGoWhenItsKeyComesUpAsACharacter) {
    // Keypad 8 held as Up, NumLock on meanwhile: it comes up as '8'.
    pressSpecial(GLUT_KEY_UP, 80);
    pressSpecial(GLUT_KEY_LEFT, keyLeft);
    release('8', 0, 80);
    EXPECT_EQ(input->moveForward, 0);
    EXPECT_EQ(input->moveSideways, -1);
    releaseSpecial(GLUT_KEY_LEFT, ctrl | shift, keyLeft);
    EXPECT_EQ(input->moveSideways, 0);
}

TEST_F(Keys, APhysicalReleaseLetsGoWithoutAKeyUp) {
    press(']', 0, keyBracketRight);
    pressSpecial(GLUT_KEY_UP, keyUp);
    // The group switched meanwhile: the toolkit calls no key-up for `]`.
    input->releaseKeyCode(keyBracketRight);
    EXPECT_FALSE(input->growHeld);
    EXPECT_EQ(input->moveForward, 1);
    input->releaseKeyCode(keyUp);
    EXPECT_EQ(input->moveForward, 0);
}

TEST_F(Keys, LosingTheFocusLetsGoOfEveryKeyAndButton) {
    // A listed object: the one a held `]` would grow if the focus let go of
    // nothing.
    SceneObject* a = addCube(0, 3, 0);
    world->pickedObjects.push_back(a);
    world->pickRequested = false;
    input->awaitingPick = true;
    input->tick();
    ASSERT_EQ(input->selection.size(), 1u);

    pressSpecial(GLUT_KEY_UP, keyUp);
    pressSpecial(GLUT_KEY_LEFT, keyLeft);
    press(']', 0, keyBracketRight);
    press('[', 0, keyBracketLeft);
    fake.modifiers = ctrl;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 300);
    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 120, 90);
    ASSERT_TRUE(input->dragging && input->lookActive);

    input->onFocusLost();
    EXPECT_EQ(input->moveForward, 0);
    EXPECT_EQ(input->moveSideways, 0);
    EXPECT_FALSE(input->growHeld || input->shrinkHeld);
    EXPECT_FALSE(input->dragging);
    EXPECT_EQ(a->red, 1.0f);  // selected, no longer dragged
    EXPECT_EQ(a->green, 0.0f);
    EXPECT_FALSE(input->lookActive);
    EXPECT_EQ(fake.cursorShape, GLUT_CURSOR_INHERIT);
    EXPECT_EQ(fake.warpX, 120);  // the pointer back where the look began
    EXPECT_EQ(fake.warpY, 90);

    float x = camera.x, z = camera.z, size = a->size;
    input->tick();
    EXPECT_EQ(camera.x, x);
    EXPECT_EQ(camera.z, z);
    EXPECT_EQ(a->size, size);
}

TEST_F(Keys, LosingTheFocusTakesAnOpenBandBackAndItsReleasePicksNothing) {
    fake.modifiers = 0;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    input->onMouseDrag(300, 250);
    ASSERT_EQ(world->selectionRects.size(), 1u);
    input->onFocusLost();
    EXPECT_FALSE(input->bandActive);
    EXPECT_TRUE(world->selectionRects.empty());
    // The X server still sends the release here, to the window of the press.
    input->onMouseDrag(320, 260);
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 320, 260);
    EXPECT_TRUE(world->selectionRects.empty());
    EXPECT_FALSE(world->pickRequested);
    EXPECT_FALSE(input->awaitingPick);

    // The next press and release are a click of their own.
    click(GLUT_LEFT_BUTTON, 50, 60);
    EXPECT_TRUE(world->pickRequested);
    EXPECT_FALSE(world->pickRubberBand);
    EXPECT_EQ(world->pickX, 50);
}

TEST_F(Keys, ABandACtrlReleaseLeftStandingOutlivesTheFocus) {
    fake.modifiers = 0;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    input->onMouseDrag(300, 250);
    fake.modifiers = ctrl;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 300, 250);
    ASSERT_TRUE(input->bandActive);
    input->onFocusLost();
    EXPECT_TRUE(input->bandActive);
    EXPECT_EQ(world->selectionRects.size(), 1u);
    // It is closed as before: by a left release without exactly CTRL.
    fake.modifiers = 0;
    input->onMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 310, 260);
    EXPECT_TRUE(world->pickRequested);
    EXPECT_TRUE(world->pickRubberBand);
    EXPECT_TRUE(world->selectionRects.empty());
}

TEST_F(Keys, MouseLookEndedByTheFocusWarpsBackOnce) {
    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 120, 90);
    input->onFocusLost();
    ASSERT_EQ(fake.warpCount, 2);  // to the centre, and back at the focus loss
    ASSERT_EQ(fake.warpX, 120);
    input->onMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 400, 300);
    EXPECT_EQ(fake.warpCount, 2);
    EXPECT_FALSE(input->lookActive);
    // A later look warps as ever.
    click(GLUT_RIGHT_BUTTON, 200, 100);
    EXPECT_EQ(fake.warpCount, 4);
    EXPECT_EQ(fake.warpX, 200);
}

}  // namespace
