// The real key layer in a real window: the modifiers of a key or button
// event as X sends it, with lock keys, AltGr and the keyboard group in its
// state; what a key gives without SHIFT; and every physical key release,
// also one the toolkit drops. Linked against the real platform library, not
// the fake the other tests use; the events are sent to the window itself.
#include "platform/Toolkit.h"
#include "tests/PlatformTestMain.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// What the callbacks saw of the last event they were called for.
struct Seen {
    int keyDowns = 0, keyUps = 0, specialUps = 0, buttons = 0, releases = 0;
    unsigned char key = 0;
    int modifiers = -2;
    int withoutShift = -2;
    int releasedCode = 0;
};
Seen seen;

void keyDown(unsigned char key, int, int) {
    ++seen.keyDowns;
    seen.key = key;
    seen.modifiers = toolkitModifiers();
    seen.withoutShift = toolkitKeyWithoutShift();
}
void keyUp(unsigned char, int, int) { ++seen.keyUps; }
void specialUp(int, int, int) { ++seen.specialUps; }
void button(int, int, int, int) {
    ++seen.buttons;
    seen.modifiers = toolkitModifiers();
}
void released(int code) {
    ++seen.releases;
    seen.releasedCode = code;
}

Display* display() { return glXGetCurrentDisplay(); }

unsigned codeOf(KeySym keysym) { return XKeysymToKeycode(display(), keysym); }

// The X modifier bit that a key of `keysym` sets, 0 when none does.
unsigned modifierOf(KeySym keysym) {
    unsigned code = codeOf(keysym);
    return code ? XkbKeysymToModifiers(display(), keysym) : 0u;
}

class KeyEvents : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        glutKeyboardFunc(keyDown);
        glutKeyboardUpFunc(keyUp);
        glutSpecialUpFunc(specialUp);
        glutMouseFunc(button);
        toolkitKeyReleaseFunc(released);
    }
};

struct StateCase {
    const char* held;
    unsigned state;
    int modifiers;
};

TEST_F(KeyEvents, OnlyShiftCtrlAndAltCountAmongTheModifiers) {
    unsigned numLock = modifierOf(XK_Num_Lock);
    unsigned altGr = modifierOf(XK_ISO_Level3_Shift);
    ASSERT_NE(numLock, 0u) << "the keymap has no NumLock";
    constexpr unsigned secondGroup = 1u << 13;  // XKB's group in the core state
    const StateCase cases[] = {
        {"ALT", Mod1Mask, GLUT_ACTIVE_ALT},
        {"ALT, NumLock on", Mod1Mask | numLock, GLUT_ACTIVE_ALT},
        {"ALT, CapsLock on", Mod1Mask | LockMask, GLUT_ACTIVE_ALT},
        {"ALT, both locks on", Mod1Mask | LockMask | numLock, GLUT_ACTIVE_ALT},
        {"ALT, second group", Mod1Mask | secondGroup, GLUT_ACTIVE_ALT},
        {"ALT and Super", Mod1Mask | Mod4Mask, GLUT_ACTIVE_ALT},
        {"ALT and AltGr", Mod1Mask | altGr, GLUT_ACTIVE_ALT},
        {"CapsLock on alone", LockMask, 0},
        {"SHIFT, CTRL, ALT, locks on", ShiftMask | ControlMask | Mod1Mask | LockMask | numLock,
         GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT},
    };
    unsigned two = codeOf(XK_2);
    ASSERT_NE(two, 0u);
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.held);
        int before = seen.keyDowns;
        sendToWindow(KeyPress, two, c.state);
        ASSERT_TRUE(pumpUntil([&] { return seen.keyDowns > before; }));
        EXPECT_EQ(seen.modifiers, c.modifiers);
        sendToWindow(KeyRelease, two, c.state);
    }
    // The mouse's exactly CTRL alike.
    sendToWindow(ButtonPress, Button1, ControlMask | numLock | LockMask);
    ASSERT_TRUE(pumpUntil([&] { return seen.buttons == 1; }));
    EXPECT_EQ(seen.modifiers, GLUT_ACTIVE_CTRL);
    sendToWindow(ButtonRelease, Button1, ControlMask | numLock | LockMask);
    ASSERT_TRUE(pumpUntil([&] { return seen.buttons == 2; }));
}

TEST_F(KeyEvents, TheKeyWithoutShiftIsWhatItGivesAlone) {
    sendToWindow(KeyPress, codeOf(XK_2), ShiftMask | Mod1Mask);
    ASSERT_TRUE(pumpUntil([&] { return seen.keyDowns == 1; }));
    EXPECT_EQ(seen.key, '@');
    EXPECT_EQ(seen.withoutShift, '2');
    sendToWindow(KeyRelease, codeOf(XK_2), ShiftMask | Mod1Mask);
}

TEST_F(KeyEvents, EveryPhysicalReleaseIsReportedAlsoOneTheToolkitDrops) {
    unsigned bracket = codeOf(XK_bracketright);
    sendToWindow(KeyRelease, bracket, 0);
    ASSERT_TRUE(pumpUntil([&] { return seen.releases == 1 && seen.keyUps == 1; }));
    EXPECT_EQ(seen.releasedCode, static_cast<int>(bracket));

    // A key that gives nothing at all: the toolkit calls no key-up for it.
    int low = 0, high = 0;
    XDisplayKeycodes(display(), &low, &high);
    unsigned blank = 0;
    for (int code = high; code >= low && blank == 0; --code)
        if (XkbKeycodeToKeysym(display(), static_cast<KeyCode>(code), 0, 0) == NoSymbol)
            blank = static_cast<unsigned>(code);
    ASSERT_NE(blank, 0u) << "every key code gives a symbol";
    sendToWindow(KeyRelease, blank, 0);
    // A key the toolkit does report, after it: once its up is in, the blank
    // release before it has been handled.
    sendToWindow(KeyRelease, bracket, 0);
    ASSERT_TRUE(pumpUntil([&] { return seen.keyUps == 2; }));
    EXPECT_EQ(seen.releases, 3);
    EXPECT_EQ(seen.specialUps, 0);
}

}  // namespace

int main(int argc, char** argv) { return runPlatformTests(argc, argv, "Varnholt World key tests"); }
