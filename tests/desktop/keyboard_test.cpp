// The keyboard table: the real program under each keyboard people type on,
// each on an X server of its own (tools/x-session.sh, openbox) with the
// layout set by setxkbmap and the lock keys pressed as a user presses them.
// In every row ALT with a digit stores a bookmark, the digit alone flies
// back to it and CTRL with the digit does too; where the row switches the
// layout group, `]` held across the switch stops growing the selection at
// its release; where the row moves the Alt keys to another modifier
// (xmodmap), ALT is still the Alt keys.
//
// Every key goes through XTest by its key code, SHIFT held only where the
// layout needs it for the character, as a user's fingers would: xdotool's
// keyup finds the key by its symbol in the group now shown, which sends a
// release X would not send, and hides what a real release does.
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#ifndef VARNHOLT_PROGRAM
#error "VARNHOLT_PROGRAM must name the program under test"
#endif
#ifndef VARNHOLT_TEXTURE_DIR
#error "VARNHOLT_TEXTURE_DIR must name the folder that holds the textures"
#endif
#ifndef VARNHOLT_X_SESSION
#error "VARNHOLT_X_SESSION must name tools/x-session.sh"
#endif
#ifndef VARNHOLT_TEST_RUNS
#error "VARNHOLT_TEST_RUNS must name the build tree's folder for the sessions and pictures"
#endif

namespace {

const char* const xkbSymbols = "/usr/share/X11/xkb/symbols/";

// Deadlines of this table's own, seconds, beside the shared ones of
// E2eSupport.h.
constexpr double commandDeadline = 60;
// Holding Up moves the camera a step a frame: a slow frame rate makes the
// move slow, not short.
constexpr double movementDeadline = 90;

// The picture as the program draws it: text lines by their baselines,
// message line 5 among them, and the share of pixels that tells a move.
constexpr int messageTopOffset = 35;  // rows from the top to line 0's baseline
constexpr int messageSpacing = 20;
constexpr int fpsBaseline = 50;  // rows up from the bottom
constexpr int glyphAscent = 16;
constexpr int glyphDescent = 6;
constexpr int blackLimit = 40;         // text is drawn pure black
constexpr double movedShare = 0.02;    // of the picture: the camera has moved
constexpr double backShare = 0.001;    // of the picture: the camera is back
constexpr double stillShare = 0.0005;  // between two pictures: nothing moves
constexpr int pictureTolerance = 24;
constexpr double reddishMargin = 40;  // red above green and blue: selected
// The cube key n adds, as the program makes it.
constexpr double cubeHeight = 3;
constexpr double cubeSize = 3;

struct Keyboard {
    const char* name;    // the row's name in the test's
    const char* layout;  // setxkbmap -layout
    const char* option;  // setxkbmap -option, "" for none
    bool numLock, capsLock;
    bool groupSwitch;        // `]` held across a switch to the second group
    bool altOnMod4 = false;  // the Alt keys moved to Mod4, Super to Mod1
};

void PrintTo(const Keyboard& keyboard, std::ostream* out) { *out << keyboard.name; }

// clang-format off
const Keyboard keyboards[] = {
    {"us",                 "us",    "",                   false, false, false},
    {"us_numlock",         "us",    "",                   true,  false, false},
    {"us_capslock",        "us",    "",                   false, true,  false},
    // AZERTY types its digits with SHIFT.
    {"fr_numlock",         "fr",    "",                   true,  false, false},
    {"fr_capslock",        "fr",    "",                   false, true,  false},
    {"de_locks",           "de",    "",                   true,  true,  false},
    {"us_ru_locks_switch", "us,ru", "grp:alt_shift_toggle", true, true, true},
    {"us_alt_on_mod4",     "us",    "",                   false, false, false, true},
};
// clang-format on

bool isBlack(const Rgb& c) { return c[0] < blackLimit && c[1] < blackLimit && c[2] < blackLimit; }

bool isReddish(const Rgb& c) { return c[0] - std::max(c[1], c[2]) > reddishMargin; }

std::string lastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class KeyboardTable : public ::testing::TestWithParam<Keyboard> {
public:
    std::string state;
    bool sessionStarted = false;
    XScreen screen;
    Program program;
    Window window = 0;
    unsigned lockedMods = 0;  // of the X server's keyboard, once the locks are on

    void SetUp() override {
        const Keyboard& row = GetParam();
        if (!runCommand({"sh", "-c", "command -v setxkbmap"}, commandDeadline).output.size())
            GTEST_SKIP() << "setxkbmap is not installed (tools/packages.sh lists it)";
        std::string layouts = row.layout;
        for (size_t start = 0; start <= layouts.size();) {
            size_t end = std::min(layouts.find(',', start), layouts.size());
            std::string layout = layouts.substr(start, end - start);
            if (!fileExists(xkbSymbols + layout))
                GTEST_SKIP() << "the layout " << layout << " is not installed (xkb-data)";
            start = end + 1;
        }
        if (row.altOnMod4 &&
            !runCommand({"sh", "-c", "command -v xmodmap"}, commandDeadline).output.size())
            GTEST_SKIP() << "xmodmap is not installed (tools/packages.sh lists it)";
        std::string sessions = std::string(VARNHOLT_TEST_RUNS) + "/sessions";
        mkdir(VARNHOLT_TEST_RUNS, 0755);
        mkdir(sessions.c_str(), 0755);
        std::string pattern = sessions + "/XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr) << "cannot make a folder under " << sessions;
        state = pattern;
        sessionStarted = true;
        CommandResult started = runCommand(
            {"bash", VARNHOLT_X_SESSION, "start", state, "--private", "--size", desktopScreenSize},
            sessionDeadline);
        ASSERT_EQ(started.status, 0)
            << (started.timedOut ? "x-session.sh start timed out: " : "") << started.output;
        std::string display = lastLine(started.output);
        setenv("DISPLAY", display.c_str(), 1);
        std::vector<std::string> setLayout{"setxkbmap", "-display", display, "-layout", row.layout};
        if (*row.option)
            setLayout.insert(setLayout.end(), {"-option", row.option});
        CommandResult set = runCommand(setLayout, commandDeadline);
        ASSERT_EQ(set.status, 0) << "setxkbmap -layout " << row.layout << ": " << set.output;
        if (row.altOnMod4) {
            CommandResult moved = runCommand(
                {"xmodmap", "-display", display, "-e", "clear mod1", "-e", "clear mod4", "-e",
                 "add mod1 = Super_L Super_R", "-e", "add mod4 = Alt_L Alt_R Meta_L"},
                commandDeadline);
            ASSERT_EQ(moved.status, 0) << "xmodmap: " << moved.output;
        }
        // Opened after the layout is set, so this client's keymap is the new one.
        std::string error;
        ASSERT_TRUE(screen.open(error)) << error;
        int event = 0, reply = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(screen.display, &event, &reply, &major, &minor))
            << "the X server has no XTest";
        if (row.altOnMod4) {
            XModifierKeymap* map = XGetModifierMapping(screen.display);
            KeyCode alt = XKeysymToKeycode(screen.display, XK_Alt_L);
            bool onMod4 = false, onMod1 = false;
            for (int k = 0; k < map->max_keypermod; ++k) {
                onMod4 = onMod4 || map->modifiermap[Mod4MapIndex * map->max_keypermod + k] == alt;
                onMod1 = onMod1 || map->modifiermap[Mod1MapIndex * map->max_keypermod + k] == alt;
            }
            XFreeModifiermap(map);
            ASSERT_TRUE(onMod4 && !onMod1) << "xmodmap did not move Alt_L to Mod4";
        }
    }

    void TearDown() override {
        program.kill();
        // Before the server goes: Xlib ends the process on a lost connection.
        if (screen.display)
            XCloseDisplay(screen.display);
        screen.display = nullptr;
        if (sessionStarted)
            runCommand({"bash", VARNHOLT_X_SESSION, "stop", state}, sessionDeadline);
    }

    Screenshot shot() { return screen.grab(); }

    void save(const Screenshot& s, const std::string& what) {
        s.save(runFolder(std::string(VARNHOLT_TEST_RUNS) + "/shots") + "/" + GetParam().name + "-" +
               what);
    }

    // ---- the keyboard as X holds it ----

    XkbStateRec keyboardState() {
        XkbStateRec now{};
        XkbGetState(screen.display, XkbUseCoreKbd, &now);
        return now;
    }

    unsigned codeOf(KeySym keysym) { return XKeysymToKeycode(screen.display, keysym); }

    void key(unsigned code, bool down) {
        XTestFakeKeyEvent(screen.display, code, down ? True : False, CurrentTime);
        XSync(screen.display, False);
    }

    // The key that types `keysym` in the group shown, with the locks as they
    // are, and whether it needs SHIFT for it; false when no key does.
    bool keyFor(KeySym keysym, unsigned& code, bool& shift) {
        XkbStateRec now = keyboardState();
        int low = 0, high = 0;
        XDisplayKeycodes(screen.display, &low, &high);
        for (bool withShift : {false, true})
            for (int c = low; c <= high; ++c) {
                unsigned mods =
                    XkbBuildCoreState(lockedMods | (withShift ? ShiftMask : 0u), now.group);
                unsigned used = 0;
                KeySym typed = NoSymbol;
                if (XkbLookupKeySym(screen.display, static_cast<KeyCode>(c), mods, &used, &typed) &&
                    typed == keysym) {
                    code = static_cast<unsigned>(c);
                    shift = withShift;
                    return true;
                }
            }
        return false;
    }

    // Types `keysym` with the modifier keys in `held` down around it, and
    // SHIFT too where the layout needs it.
    void type(KeySym keysym, const std::vector<KeySym>& held = {}) {
        unsigned code = 0;
        bool shift = false;
        ASSERT_TRUE(keyFor(keysym, code, shift))
            << "no key types " << XKeysymToString(keysym) << " in " << GetParam().layout;
        std::vector<unsigned> modifiers;
        for (KeySym m : held)
            modifiers.push_back(codeOf(m));
        if (shift)
            modifiers.push_back(codeOf(XK_Shift_L));
        for (unsigned m : modifiers)
            key(m, true);
        key(code, true);
        key(code, false);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            key(*m, false);
    }

    // Presses a lock key and waits until the server has it locked.
    void lock(KeySym lockKey, unsigned mask) {
        unsigned code = codeOf(lockKey);
        ASSERT_NE(code, 0u) << "the keymap has no " << XKeysymToString(lockKey);
        ASSERT_NE(mask, 0u) << XKeysymToString(lockKey) << " sets no modifier";
        key(code, true);
        key(code, false);
        ASSERT_TRUE(waitUntil([&] { return (keyboardState().locked_mods & mask) == mask; },
                              reactionDeadline))
            << XKeysymToString(lockKey) << " did not lock";
        lockedMods |= mask;
    }

    // ---- the program ----

    void launch() {
        // Parked in a corner, away from everything the row looks at.
        XTestFakeMotionEvent(screen.display, -1, screen.width - 1, screen.height - 1, CurrentTime);
        XSync(screen.display, False);
        std::string error;
        ASSERT_TRUE(program.start(VARNHOLT_PROGRAM, VARNHOLT_TEXTURE_DIR, error)) << error;
        std::string seen;
        window = waitForProgramWindow(screen, program, windowDeadline, seen);
        ASSERT_TRUE(window) << "no window titled \"Varnholt World\" appeared (" << seen << ")";
        int x = -1, y = -1, w = -1, h = -1;
        bool full = waitUntil(
            [&] {
                return screen.windowGeometry(window, x, y, w, h) && x == 0 && y == 0 &&
                       w == screen.width && h == screen.height;
            },
            windowDeadline);
        ASSERT_TRUE(full) << "not full screen on the " << screen.width << "x" << screen.height
                          << " screen: at (" << x << ", " << y << ") " << w << "x" << h;
        bool focused = waitUntil(
            [&] {
                XSetInputFocus(screen.display, window, RevertToParent, CurrentTime);
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(screen.display, &focus, &revert);
                return focus == window;
            },
            reactionDeadline, 0.1);
        ASSERT_TRUE(focused) << "the window does not take the keyboard focus";
        // A frame is drawn: the window, black until then, shows the light
        // ground beside the statistics, and the statistics themselves.
        auto drawn = [&] {
            Screenshot s = shot();
            Rgb ground = s.at(s.width - 5, s.height / 2);
            return lineRightEdge(s, fpsRow()) > 0 &&
                   std::min({ground[0], ground[1], ground[2]}) > 150;
        };
        ASSERT_TRUE(waitUntil(drawn, windowDeadline)) << "no frame drawn";
    }

    int messageRow(int line) const { return messageTopOffset + messageSpacing * line - 1; }
    int fpsRow() const { return screen.height - 1 - fpsBaseline; }

    // Right-most black pixel of the text line on `baselineRow` (rows from
    // the top) in the left half of the screen; -1 for an empty line.
    int lineRightEdge(const Screenshot& s, int baselineRow) const {
        int right = -1;
        for (int y = std::max(0, baselineRow - glyphAscent);
             y <= std::min(s.height - 1, baselineRow + glyphDescent); ++y)
            for (int x = 0; x < s.width / 2; ++x)
                if (isBlack(s.at(x, y)))
                    right = std::max(right, x);
        return right;
    }

    std::vector<bool> lineMask(const Screenshot& s, int baselineRow) const {
        std::vector<bool> mask;
        for (int y = baselineRow - glyphAscent; y <= baselineRow + glyphDescent; ++y)
            for (int x = 0; x < s.width / 2; ++x)
                mask.push_back(isBlack(s.at(x, y)));
        return mask;
    }

    // Where the picture changes by itself: the statistics and the message lines.
    std::vector<PixelRect> changing() const {
        return {{0, fpsRow() - glyphAscent - 4, screen.width / 2, screen.height},
                {0, 0, screen.width / 2, messageRow(9) + glyphDescent + 4}};
    }

    // Line 5 once it has settled on a new text: two pictures in a row agree.
    bool waitLineFive(const std::function<bool(int)>& wanted, std::vector<bool>& mask, int& edge) {
        std::vector<bool> previous;
        return waitUntil(
            [&] {
                Screenshot s = shot();
                edge = lineRightEdge(s, messageRow(5));
                mask = lineMask(s, messageRow(5));
                bool settled = wanted(edge) && mask == previous;
                previous = mask;
                return settled;
            },
            reactionDeadline, 0.05);
    }

    // Holds Up until the view has moved away from `from`.
    void flyAway(const Screenshot& from) {
        unsigned up = codeOf(XK_Up);
        key(up, true);
        double moved = 0;
        bool changed = waitUntil(
            [&] {
                moved = differingShare(from, shot(), changing(), pictureTolerance);
                return moved > movedShare;
            },
            movementDeadline);
        key(up, false);
        ASSERT_TRUE(changed) << "holding Up moved only " << 100 * moved << " % of the picture";
    }

    bool backAt(const Screenshot& stored, double& left) {
        return waitUntil(
            [&] {
                left = differingShare(stored, shot(), changing(), pictureTolerance);
                return left < backShare;
            },
            flightDeadline, 0.1);
    }

    long reddishPixels(const Screenshot& s) const {
        std::vector<PixelRect> skip = changing();
        long count = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (!skip[0].contains(x, y) && !skip[1].contains(x, y) && isReddish(s.at(x, y)))
                    ++count;
        return count;
    }

    // The cube n adds, clicked on its front face and selected; `x`, `y` is
    // where it was clicked.
    void addAndSelectCube(int& x, int& y) {
        const double reach = (cameraStartPose.y - cubeHeight) /
                             std::tan(-cameraStartPose.pitch * halfTurnRadians / 180);
        ScreenPoint p = projectToScreen(cameraStartPose, reach - cubeSize / 2, cubeHeight,
                                        cubeSize / 4, screen.width, screen.height);
        x = int(std::lround(p.x));
        y = int(std::lround(p.y));
        long before = reddishPixels(shot());
        ASSERT_NO_FATAL_FAILURE(type(XK_n));
        XTestFakeMotionEvent(screen.display, -1, x, y, CurrentTime);
        XSync(screen.display, False);
        // The cube is placed at its first draw; the click waits for that.
        sleepSeconds(0.1);
        long selected = 0;
        bool red = waitUntil(
            [&] {
                XTestFakeButtonEvent(screen.display, 1, True, CurrentTime);
                XTestFakeButtonEvent(screen.display, 1, False, CurrentTime);
                XSync(screen.display, False);
                return waitUntil([&] { return (selected = reddishPixels(shot())) > before + 50; },
                                 1.0);
            },
            reactionDeadline, 0);
        ASSERT_TRUE(red) << "the cube n adds was not selected by a click at (" << p.x << ", " << p.y
                         << "); output: " << program.output();
    }
};

TEST_P(KeyboardTable, AltDigitStoresDigitAndCtrlDigitRecallHeldKeysLetGo) {
    const Keyboard& row = GetParam();
    if (row.numLock) {
        ASSERT_NO_FATAL_FAILURE(
            lock(XK_Num_Lock, XkbKeysymToModifiers(screen.display, XK_Num_Lock)));
    }
    if (row.capsLock) {
        ASSERT_NO_FATAL_FAILURE(lock(XK_Caps_Lock, LockMask));
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    std::vector<bool> storedLine, recalledLine, ctrlLine;
    int storedEdge = -1, recalledEdge = -1, ctrlEdge = -1;

    // ALT+2 stores bookmark 2: "Bookmarked Location: 2" on line 5.
    ASSERT_NO_FATAL_FAILURE(type(XK_2, {XK_Alt_L}));
    bool stored = waitLineFive([](int edge) { return edge > 0; }, storedLine, storedEdge);
    Screenshot storedView = shot();
    save(storedView, "stored");
    ASSERT_TRUE(stored) << "ALT+2 wrote nothing on message line 5";

    // 2 flies back to it: "Recalled Location: 2", shorter.
    ASSERT_NO_FATAL_FAILURE(flyAway(storedView));
    ASSERT_NO_FATAL_FAILURE(type(XK_2));
    double left = 1;
    bool back = backAt(storedView, left);
    save(shot(), "recalled");
    EXPECT_TRUE(back) << "after 2, " << 100 * left << " % of the picture differs from the view "
                      << "ALT+2 stored";
    EXPECT_TRUE(waitLineFive([&](int edge) { return edge > 0 && edge < storedEdge - 10; },
                             recalledLine, recalledEdge))
        << "after 2 line 5 ends at " << recalledEdge << ", after ALT+2 at " << storedEdge
        << ": not a recall's line";

    // CTRL+2 flies back too, and writes the same line.
    ASSERT_NO_FATAL_FAILURE(flyAway(storedView));
    ASSERT_NO_FATAL_FAILURE(type(XK_2, {XK_Control_L}));
    back = backAt(storedView, left);
    save(shot(), "ctrl-recalled");
    EXPECT_TRUE(back) << "after CTRL+2, " << 100 * left << " % of the picture differs";
    EXPECT_TRUE(waitLineFive([](int edge) { return edge > 0; }, ctrlLine, ctrlEdge));
    EXPECT_EQ(ctrlLine, recalledLine) << "CTRL+2 wrote another line than 2";

    if (row.groupSwitch) {
        // ] held, the group switched with Alt+Shift, ] released: the release
        // gives no Latin-1 character now, and the selection must stop growing.
        int cubeX = 0, cubeY = 0;
        ASSERT_NO_FATAL_FAILURE(addAndSelectCube(cubeX, cubeY));
        long before = reddishPixels(shot()), grown = before;
        unsigned bracket = 0;
        bool shift = false;
        ASSERT_TRUE(keyFor(XK_bracketright, bracket, shift) && !shift);
        key(bracket, true);
        bool grew = waitUntil([&] { return (grown = reddishPixels(shot())) > 2 * before; },
                              reactionDeadline);
        int group = keyboardState().group;
        key(codeOf(XK_Alt_L), true);
        key(codeOf(XK_Shift_L), true);
        key(codeOf(XK_Shift_L), false);
        key(codeOf(XK_Alt_L), false);
        bool switched = waitUntil([&] { return keyboardState().group != group; }, reactionDeadline);
        key(bracket, false);
        ASSERT_TRUE(grew) << "holding ] did not grow the selection: " << before << " -> " << grown;
        ASSERT_TRUE(switched) << "Alt+Shift did not switch the group";
        Screenshot previous = shot(), still;
        bool stopped = waitUntil(
            [&] {
                still = shot();
                bool same = differingShare(previous, still, changing(), 8) < stillShare;
                previous = still;
                return same;
            },
            reactionDeadline, 0.05);
        save(still, "grow-let-go");
        long after = reddishPixels(still);
        EXPECT_TRUE(stopped) << "the selection kept growing after ] was released";
        EXPECT_GT(after, before) << "the cube is gone";
        EXPECT_LT(after, long(screen.width) * screen.height / 4)
            << "the selection grew to " << after << " pixels after ] was released";
    }

    // One row of the table, for the record.
    std::cout << "| " << row.name << " | line 5 after ALT+2 to x " << storedEdge << ", after 2 "
              << recalledEdge << ", after CTRL+2 " << ctrlEdge << " |\n";
    EXPECT_TRUE(program.running()) << "the program ended; stderr: " << program.errorOutput();
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardTable, ::testing::ValuesIn(keyboards),
                         [](const ::testing::TestParamInfo<Keyboard>& info) {
                             return std::string(info.param.name);
                         });

// ---- the focus goes while a button is held ----

// The X server sends a button's release to the window that saw its press,
// wherever the keyboard focus has gone meanwhile: the program must have
// undone the gesture at the focus loss and do nothing more at the release.
class FocusLoss : public KeyboardTable {
public:
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(screen.display, -1, x, y, CurrentTime);
        XSync(screen.display, False);
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(screen.display, number, down ? True : False, CurrentTime);
        XSync(screen.display, False);
    }
    bool pointerAt(int& x, int& y) {
        Window root = 0, child = 0;
        int wx = 0, wy = 0;
        unsigned mask = 0;
        return XQueryPointer(screen.display, screen.root, &root, &child, &x, &y, &wx, &wy, &mask);
    }
    bool focusOn(Window target) {
        return waitUntil(
            [&] {
                XSetInputFocus(screen.display, target, RevertToParent, CurrentTime);
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(screen.display, &focus, &revert);
                return focus == target;
            },
            reactionDeadline, 0.1);
    }
    // Whether the cursor disc is drawn around (x, y): just inside its edge
    // the picture is 0.9 of what lies just outside, where the scene is smooth.
    static bool discAt(const Screenshot& s, int x, int y) {
        constexpr int inside = 60, outside = 90;  // pixels from its centre; radius 75
        int matching = 0, usable = 0;
        for (int k = 0; k < 8; ++k) {
            double angle = k * halfTurnRadians / 4;
            int ix = x + int(std::lround(inside * std::cos(angle)));
            int iy = y + int(std::lround(inside * std::sin(angle)));
            int ox = x + int(std::lround(outside * std::cos(angle)));
            int oy = y + int(std::lround(outside * std::sin(angle)));
            if (ox < 0 || oy < 0 || ox >= s.width || oy >= s.height)
                continue;
            Rgb in = s.at(ix, iy), out = s.at(ox, oy);
            if (std::min({out[0], out[1], out[2]}) < 60)
                continue;  // too dark to tell
            ++usable;
            bool shaded = true;
            for (int c = 0; c < 3; ++c)
                shaded = shaded && std::abs(in[c] - 0.9 * out[c]) <= 3;
            matching += shaded ? 1 : 0;
        }
        return matching >= 2 && 2 * matching >= usable;
    }

    // Moves the pointer and waits until a frame shows the cursor disc
    // there: every event before the move has been handled, and a pick it
    // asked for has been served.
    void moveAndWaitFrame(int x, int y) {
        moveTo(x, y);
        ASSERT_TRUE(waitUntil([&] { return discAt(shot(), x, y); }, reactionDeadline))
            << "no cursor disc around (" << x << ", " << y << ")";
    }

    int pickLines() {
        const std::string line = "---selecting one object, ";
        std::string out = program.output();
        int n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    }

    // A click where the pointer is, whose pick line shows that every event
    // before it was handled.
    void clickAndWait() {
        int before = pickLines();
        button(1, true);
        button(1, false);
        ASSERT_TRUE(waitUntil([&] { return pickLines() > before; }, reactionDeadline))
            << "no pick line for a click; output: " << program.output();
    }
};

TEST_P(FocusLoss, TheReleaseAfterAFocusLossNeitherPicksNorWarps) {
    ASSERT_NO_FATAL_FAILURE(launch());
    int cubeX = 0, cubeY = 0;
    ASSERT_NO_FATAL_FAILURE(addAndSelectCube(cubeX, cubeY));
    Window other = screen.otherWindow(screen.width - 260, 60, 200, 150);

    // A rubber band around the cube open when the focus goes: its release
    // picks nothing.
    // The window manager holds the press until it has let it through, so
    // the focus goes only once the band shows: the program has seen the
    // press. Inside the band the picture is 0.8 of what it was.
    const int probeX = cubeX - 100, probeY = cubeY - 75;  // clear of the cursor disc
    const Rgb unbanded = shot().at(probeX, probeY);
    moveTo(cubeX - 200, cubeY - 150);
    button(1, true);
    moveTo(cubeX, cubeY);
    moveTo(cubeX + 200, cubeY + 150);
    ASSERT_TRUE(waitUntil(
        [&] {
            Rgb now = shot().at(probeX, probeY);
            for (int c = 0; c < 3; ++c)
                if (std::abs(now[c] - 0.8 * unbanded[c]) > 4)
                    return false;
            return true;
        },
        reactionDeadline))
        << "the band never showed at (" << probeX << ", " << probeY << ")";
    ASSERT_TRUE(focusOn(other)) << "the other window does not take the focus";
    button(1, false);
    ASSERT_TRUE(focusOn(window));
    ASSERT_NO_FATAL_FAILURE(moveAndWaitFrame(150, screen.height - 250));
    save(shot(), "band-withdrawn");
    moveTo(cubeX, cubeY);
    ASSERT_NO_FATAL_FAILURE(clickAndWait());
    EXPECT_EQ(program.output().find("---selecting multiple objects"), std::string::npos)
        << "the release after the focus loss picked through the band: " << program.output();

    // Mouse-look when the focus goes: the pointer goes back where the look
    // began then, and stays where the user took it at the release.
    moveTo(200, 150);
    button(3, true);
    auto pointerIs = [&](int wantX, int wantY) {
        return waitUntil(
            [&] {
                int x = 0, y = 0;
                return pointerAt(x, y) && x == wantX && y == wantY;
            },
            reactionDeadline, 0.01);
    };
    ASSERT_TRUE(pointerIs(screen.width / 2, screen.height / 2))
        << "the right press did not centre the pointer";
    ASSERT_TRUE(focusOn(other));
    EXPECT_TRUE(pointerIs(200, 150)) << "the focus loss did not put the pointer back";
    moveTo(cubeX, cubeY);
    button(3, false);
    ASSERT_TRUE(focusOn(window));
    // A pointer warped away by the release makes this click miss the cube.
    ASSERT_NO_FATAL_FAILURE(clickAndWait()) << "the right release warped the pointer a second time";
    int x = 0, y = 0;
    ASSERT_TRUE(pointerAt(x, y));
    EXPECT_TRUE(x == cubeX && y == cubeY)
        << "the right release warped the pointer a second time, to (" << x << ", " << y << ")";
    screen.uncover(other);
}

const Keyboard focusKeyboards[] = {{"us", "us", "", false, false, false}};

INSTANTIATE_TEST_SUITE_P(Focus, FocusLoss, ::testing::ValuesIn(focusKeyboards),
                         [](const ::testing::TestParamInfo<Keyboard>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
