// Fuzz: a seeded random stream of mouse, keyboard, window-size, tick and
// frame events fed to the real input controller, world and frames of a whole
// application in the test window, checking after every step what must always
// hold. The sanitizer build of this program is the one that catches memory
// faults.
//
// The test command runs a fixed set of seeds. A longer run, from the folder
// that holds the textures (about 12 s a seed in the sanitizer build):
//   cd build-asan/textures && VARNHOLT_FUZZ_SEEDS=200 VARNHOLT_FUZZ_EVENTS=10000 ../tests/fuzz_test
// VARNHOLT_FUZZ_SEEDS     number of seeds (default 8)
// VARNHOLT_FUZZ_EVENTS    events per seed (default 2500)
// VARNHOLT_FUZZ_FIRST     first seed (default 1); several runs with different
//                         first seeds share the work, SEEDS=1 reruns one seed
// VARNHOLT_FUZZ_TRACE=1   prints every step with the state after it
// A seed gives the same stream whatever the number of events, so a failure,
// which names the seed and the event index and lists the events before it,
// comes back with that seed and at least that many events.
#include "app/Application.h"
#include "camera/Camera.h"
#include "input/InputController.h"
#include "menus/RadialMenu.h"
#include "objects/SceneObject.h"
#include "overlay/Overlay.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int defaultSeeds = 8;
constexpr int defaultEvents = 2500;
constexpr int defaultFirstSeed = 1;
constexpr std::size_t eventsShownOnFailure = 40;

// A root window is at most 32767 pixels wide, so two pointer positions of
// one gesture are never further apart than that on an axis; positions keep
// to half that range either side of the window's corner.
constexpr int farPosition = 16383;

constexpr float minimumSize = 0.1f;
// The view flips over at a pitch of 90 degrees.
constexpr float poleDegrees = 90.0f;

constexpr int shiftBit = GLUT_ACTIVE_SHIFT;
constexpr int ctrlBit = GLUT_ACTIVE_CTRL;
constexpr int altBit = GLUT_ACTIVE_ALT;

// The character keys that have a command, by their codes.
const unsigned char commandKeys[] = {27,  ' ', '[', ']', 127, 'e', 'n', 'r', 't', 'y', 'm',
                                     '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
// Special keys besides the arrows: F1-F12, page up/down, home, end, insert,
// and freeglut's modifier and keypad keys.
const int otherSpecialKeys[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,
                                12,  104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                                114, 115, 116, 117, 0,   -1,  99,  200, 4096};
// Masks that are not exactly CTRL, for clicks and bands.
const int clickModifiers[] = {
    0, shiftBit, altBit, shiftBit | ctrlBit, ctrlBit | altBit, shiftBit | ctrlBit | altBit};
// Window sizes worth visiting; anything else is drawn at random.
const int windowSizes[][2] = {{800, 600}, {800, 600}, {1, 1},      {1, 0},
                              {0, 0},     {800, 0},   {0, 600},    {2, 2},
                              {3, 600},   {320, 240}, {1024, 768}, {1601, 1199}};

int envInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > 100000000)
        return fallback;
    return static_cast<int>(value);
}

// splitmix64: the same stream for a seed on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi inclusive
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    std::uint64_t state;
};

// The steps of a stream. Ticks is a run of ticks as one step; Home is no
// input: it puts the camera back at its start pose and ends any flight, as a
// recall flight would land it, so that picks find objects again after the
// stream has turned and flown the camera far away.
enum class Kind {
    KeyDown,
    KeyUp,
    SpecialDown,
    SpecialUp,
    Button,
    Drag,
    Move,
    Resize,
    Tick,
    Ticks,
    Frame,
    Home
};

struct Event {
    Kind kind;
    int a = 0, b = 0, c = 0, d = 0;  // key, x, y | button, state, x, y | x, y | w, h | count
    int modifiers = 0;
};

std::string describe(const Event& e) {
    std::ostringstream out;
    switch (e.kind) {
    case Kind::KeyDown: out << "keyDown " << e.a << " at (" << e.b << ", " << e.c << ")"; break;
    case Kind::KeyUp: out << "keyUp " << e.a << " at (" << e.b << ", " << e.c << ")"; break;
    case Kind::SpecialDown: out << "specialDown " << e.a; break;
    case Kind::SpecialUp: out << "specialUp " << e.a; break;
    case Kind::Button:
        out << "button " << e.a << (e.b == GLUT_DOWN ? " down" : " up") << " at (" << e.c << ", "
            << e.d << ")";
        break;
    case Kind::Drag: out << "drag to (" << e.a << ", " << e.b << ")"; break;
    case Kind::Move: out << "move to (" << e.a << ", " << e.b << ")"; break;
    case Kind::Resize: out << "resize to " << e.a << " x " << e.b; break;
    case Kind::Tick: out << "tick"; break;
    case Kind::Ticks: out << e.a << " ticks"; break;
    case Kind::Frame: out << "frame"; break;
    case Kind::Home: out << "camera back at the start pose"; break;
    }
    if (e.kind != Kind::Tick && e.kind != Kind::Ticks && e.kind != Kind::Frame &&
        e.kind != Kind::Resize && e.kind != Kind::Home)
        out << ", modifiers " << e.modifiers;
    return out.str();
}

// The stream: single random events, broken on purpose (releases without
// presses, odd buttons and keys, jumps far outside the window), mixed with
// whole gestures as a user makes them (clicks, rubber bands, CTRL-drags,
// mouse-look, held keys), so that the states behind them are reached too.
class EventSource {
public:
    explicit EventSource(std::uint64_t seed) : random(seed) {}

    Event next(int windowWidth, int windowHeight) {
        width = windowWidth;
        height = windowHeight;
        if (script.empty() && random.chance(4))
            writeGesture();
        if (!script.empty()) {
            Event e = script.front();
            script.pop_front();
            return e;
        }
        if (random.chance(25))
            modifiers = random.chance(40) ? 0 : random.range(0, 7);
        int roll = random.range(0, 999);
        if (roll < 200)
            return make(Kind::Tick);
        if (roll < 222)
            return make(Kind::Frame);
        if (roll < 227) {
            if (random.chance(80)) {
                const int* size = pick(windowSizes);
                return make(Kind::Resize, size[0], size[1]);
            }
            return make(Kind::Resize, random.range(0, 2000), random.range(0, 2000));
        }
        if (roll < 400) {
            int key = random.chance(75) ? pick(commandKeys) : random.range(0, 255);
            // Bookmarks are stored with exactly ALT.
            if (key >= '0' && key <= '9' && random.chance(30))
                modifiers = altBit;
            wander();
            return make(Kind::KeyDown, key, pointerX, pointerY);
        }
        if (roll < 460) {
            int key = random.chance(60) ? (random.chance(50) ? '[' : ']') : random.range(0, 255);
            return make(Kind::KeyUp, key, pointerX, pointerY);
        }
        if (roll < 530) {
            int key = random.chance(75) ? random.range(GLUT_KEY_LEFT, GLUT_KEY_DOWN)
                                        : pick(otherSpecialKeys);
            return make(random.chance(60) ? Kind::SpecialDown : Kind::SpecialUp, key);
        }
        if (roll < 680) {
            int which = random.range(0, 99);
            int button = which < 45   ? GLUT_LEFT_BUTTON
                         : which < 70 ? GLUT_RIGHT_BUTTON
                         : which < 80 ? GLUT_MIDDLE_BUTTON
                         : which < 92 ? random.range(3, 4)  // the wheel
                                      : random.range(5, 9);
            bool held = (heldButtons >> button) & 1;
            int state = held == random.chance(85) ? GLUT_UP : GLUT_DOWN;
            if (random.chance(30))
                wander();
            return button == GLUT_LEFT_BUTTON || button == GLUT_RIGHT_BUTTON || random.chance(50)
                       ? press(button, state)
                       : make(Kind::Button, button, state, pointerX, pointerY);
        }
        wander();
        bool anyHeld = heldButtons != 0;
        return make(anyHeld == random.chance(90) ? Kind::Drag : Kind::Move, pointerX, pointerY);
    }

private:
    Random random;
    std::deque<Event> script;
    int modifiers = 0;
    unsigned heldButtons = 0;  // bit per button 0..9
    int pointerX = 400, pointerY = 300;
    int width = testWindowWidth, height = testWindowHeight;

    template <typename T, std::size_t n> const T& pick(const T (&table)[n]) {
        return table[random.range(0, static_cast<int>(n) - 1)];
    }

    Event make(Kind kind, int a = 0, int b = 0, int c = 0, int d = 0) {
        Event e;
        e.kind = kind;
        e.a = a;
        e.b = b;
        e.c = c;
        e.d = d;
        e.modifiers = modifiers;
        return e;
    }

    Event press(int button, int state) {
        if (state == GLUT_DOWN)
            heldButtons |= 1u << button;
        else
            heldButtons &= ~(1u << button);
        return make(Kind::Button, button, state, pointerX, pointerY);
    }

    // Now and then the time between two events of a gesture lets a tick or a
    // frame in.
    void pause() {
        if (random.chance(60))
            script.push_back(make(Kind::Tick));
        if (random.chance(15))
            script.push_back(make(Kind::Frame));
    }

    void writeGesture() {
        int kind = random.range(0, 9);
        int steps = random.range(1, 12);
        if (kind <= 1) {
            // A click (mostly) or a rubber band, without CTRL.
            modifiers = random.chance(70) ? 0 : pick(clickModifiers);
            wander();
            script.push_back(press(GLUT_LEFT_BUTTON, GLUT_DOWN));
            bool band = kind == 1;
            for (int i = 0; i < (band ? steps : random.range(0, 1)); ++i) {
                pause();
                if (band) {
                    wander();
                } else {
                    pointerX += random.range(-4, 4);
                    pointerY += random.range(-4, 4);
                }
                script.push_back(make(Kind::Drag, pointerX, pointerY));
            }
            pause();
            script.push_back(press(GLUT_LEFT_BUTTON, GLUT_UP));
        } else if (kind == 2) {
            // CTRL-drag of the selection; the release may drop CTRL first.
            modifiers = ctrlBit;
            script.push_back(press(GLUT_LEFT_BUTTON, GLUT_DOWN));
            for (int i = 0; i < steps; ++i) {
                wander();
                script.push_back(make(Kind::Drag, pointerX, pointerY));
                script.push_back(make(Kind::Tick));
                if (random.chance(35))
                    script.push_back(make(Kind::Frame));
            }
            if (random.chance(40))
                modifiers = random.range(0, 7);
            script.push_back(
                press(random.chance(85) ? GLUT_LEFT_BUTTON : GLUT_RIGHT_BUTTON, GLUT_UP));
        } else if (kind == 3) {
            // Mouse-look: motion about the centre the tick warps to.
            script.push_back(press(GLUT_RIGHT_BUTTON, GLUT_DOWN));
            for (int i = 0; i < steps; ++i) {
                pointerX = width / 2 + random.range(-60, 60);
                pointerY = height / 2 + random.range(-60, 60);
                script.push_back(make(Kind::Drag, pointerX, pointerY));
                pause();
            }
            script.push_back(press(GLUT_RIGHT_BUTTON, GLUT_UP));
        } else if (kind == 4) {
            // A held size key or DEL right after.
            int key = random.chance(50) ? '[' : ']';
            script.push_back(make(Kind::KeyDown, key, pointerX, pointerY));
            for (int i = 0; i < steps; ++i)
                pause();
            script.push_back(make(Kind::KeyUp, key, pointerX, pointerY));
            if (random.chance(30))
                script.push_back(make(Kind::KeyDown, 127, pointerX, pointerY));
        } else if (kind == 7) {
            script.push_back(make(Kind::Home));
        } else if (kind == 8) {
            selectThenDrag(steps);
        } else if (kind == 9) {
            storeThenFlyBack(steps);
        } else if (kind == 6) {
            // A long flight on held arrows, far enough to reach the walls of
            // the position box, and back on the opposite arrows, so that the
            // scene comes into view again; the ticks run as one event.
            int ticks = random.range(100, 4000);
            bool sideways = random.chance(50);
            int forward = random.chance(50) ? GLUT_KEY_UP : GLUT_KEY_DOWN;
            int side = random.chance(50) ? GLUT_KEY_LEFT : GLUT_KEY_RIGHT;
            for (int leg = 0; leg < 2; ++leg) {
                script.push_back(make(Kind::SpecialDown, forward));
                if (sideways)
                    script.push_back(make(Kind::SpecialDown, side));
                script.push_back(make(Kind::Ticks, ticks));
                script.push_back(make(Kind::SpecialUp, forward));
                script.push_back(make(Kind::SpecialUp, side));
                forward = GLUT_KEY_UP + GLUT_KEY_DOWN - forward;
                side = GLUT_KEY_LEFT + GLUT_KEY_RIGHT - side;
            }
        } else {
            // A held arrow, another pressed over it now and then.
            int key = random.range(GLUT_KEY_LEFT, GLUT_KEY_DOWN);
            script.push_back(make(Kind::SpecialDown, key));
            for (int i = 0; i < steps; ++i) {
                script.push_back(make(Kind::Tick));
                if (random.chance(20))
                    script.push_back(
                        make(Kind::SpecialDown, random.range(GLUT_KEY_LEFT, GLUT_KEY_DOWN)));
                if (random.chance(15))
                    script.push_back(make(Kind::Frame));
            }
            script.push_back(make(Kind::SpecialUp, key));
        }
    }

    // From the start pose, a band across the middle of the window, where the
    // first rows stand, so that a pick finds objects whatever came before;
    // then a CTRL-drag of what it selected.
    void selectThenDrag(int steps) {
        script.push_back(make(Kind::Home));
        modifiers = 0;
        pointerX = width / 4;
        pointerY = height / 4;
        script.push_back(press(GLUT_LEFT_BUTTON, GLUT_DOWN));
        pointerX = width * 3 / 4;
        pointerY = height * 3 / 4;
        script.push_back(make(Kind::Drag, pointerX, pointerY));
        script.push_back(press(GLUT_LEFT_BUTTON, GLUT_UP));
        script.push_back(make(Kind::Frame));  // serves the pick
        script.push_back(make(Kind::Tick));   // takes its hits as the selection
        modifiers = ctrlBit;
        script.push_back(press(GLUT_LEFT_BUTTON, GLUT_DOWN));
        for (int i = 0; i < steps; ++i) {
            pointerX += random.range(-25, 25);
            pointerY += random.range(-25, 25);
            script.push_back(make(Kind::Drag, pointerX, pointerY));
            script.push_back(make(Kind::Tick));
            script.push_back(make(Kind::Frame));
        }
        script.push_back(press(GLUT_LEFT_BUTTON, GLUT_UP));
        modifiers = 0;
    }

    // A bookmark stored wherever the camera is, the camera sent home, and the
    // bookmark recalled: a flight back, watched for a few frames.
    void storeThenFlyBack(int frames) {
        const int key = '0' + random.range(0, 9);
        modifiers = altBit;
        script.push_back(make(Kind::KeyDown, key, pointerX, pointerY));
        script.push_back(make(Kind::KeyUp, key, pointerX, pointerY));
        script.push_back(make(Kind::Home));
        modifiers = 0;
        script.push_back(make(Kind::KeyDown, key, pointerX, pointerY));
        script.push_back(make(Kind::KeyUp, key, pointerX, pointerY));
        for (int i = 0; i < frames; ++i)
            script.push_back(make(Kind::Frame));
    }

    void wander() {
        int roll = random.range(0, 99);
        if (roll < 80) {
            int step = random.chance(20) ? 120 : 25;
            pointerX += random.range(-step, step);
            pointerY += random.range(-step, step);
        } else if (roll < 92) {
            pointerX = random.range(0, std::max(width, 1) - 1);
            pointerY = random.range(0, std::max(height, 1) - 1);
        } else if (roll < 97) {
            pointerX = random.range(-500, width + 500);
            pointerY = random.range(-500, height + 500);
        } else {
            pointerX = random.chance(50) ? random.range(-farPosition, farPosition)
                                         : (random.chance(50) ? -farPosition : farPosition);
            pointerY = random.chance(50) ? random.range(-farPosition, farPosition)
                                         : (random.chance(50) ? -farPosition : farPosition);
        }
        pointerX = std::clamp(pointerX, -farPosition, farPosition);
        pointerY = std::clamp(pointerY, -farPosition, farPosition);
    }
};

bool finite(float v) { return std::isfinite(v); }

bool isIdentity(const GLdouble m[16]) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0 : 0.0))
            return false;
    return true;
}

// What one seed reached, printed so a reader can judge the stream's reach.
struct Reach {
    int ticks = 0, frames = 0, picksServed = 0, largestSelection = 0, dragTicks = 0, deletions = 0,
        cubesAdded = 0, flightFrames = 0, menusOpen = 0, resizes = 0, exits = 0, wallTicks = 0,
        picksAsked = 0;
};

}  // namespace

class FuzzTest : public ApplicationTest, public ::testing::WithParamInterface<int> {
protected:
    // The long-lived scenery textures, loaded once for the whole program
    // like the application loads them once for its life.
    static bool sceneryLoaded;
    static GLuint scenery[7];

    // Every object that was ever in the world, with what the checks mark on
    // it; the marks spare the checks a set of their own per step.
    struct Known {
        bool picked = false;        // a served pick has queued it
        unsigned selectedMark = 0;  // seen in the selection in check `mark`
        unsigned listedMark = 0;    // seen in the world's list in check `mark`
        unsigned doomedMark = 0;    // to be deleted by tick `mark`
    };
    std::unordered_map<SceneObject*, Known> known;
    unsigned mark = 0;
    // the left button opened a band that no release without exactly CTRL has closed
    bool bandOpen = false;
    // no flight has written the pose since the last keyboard move clamped it
    bool boxed = true;
    GLdouble projection[16];  // as the last reshape left it
    CameraPose startPose;     // the camera as start-up leaves it
    std::deque<Event> recent;
    Reach reach;

    void SetUp() override {
        ApplicationTest::SetUp();
        World* world = app.world;
        if (!sceneryLoaded) {
            world->loadTextures();
            GLuint loaded[7] = {world->texPosX, world->texNegX, world->texPosY,  world->texNegY,
                                world->texPosZ, world->texNegZ, world->texGround};
            std::copy(std::begin(loaded), std::end(loaded), scenery);
            sceneryLoaded = true;
        }
        world->texPosX = scenery[0];
        world->texNegX = scenery[1];
        world->texPosY = scenery[2];
        world->texNegY = scenery[3];
        world->texPosZ = scenery[4];
        world->texNegZ = scenery[5];
        world->texGround = scenery[6];
        theApplication = &app;
        theInputController = app.input;
        noteNewObjects();
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        startPose = app.camera->pose();
    }

    // Every object that was ever in the world goes with the application, so
    // a long run of many seeds stays flat in memory.
    void TearDown() override {
        for (const auto& entry : known)
            made.push_back(entry.first);
        // Back to the window the other tests expect.
        fake.windowWidth = testWindowWidth;
        fake.windowHeight = testWindowHeight;
        glViewport(0, 0, testWindowWidth, testWindowHeight);
        glDisable(GL_LIGHTING);
        ApplicationTest::TearDown();
    }

    void noteNewObjects() {
        for (SceneObject* object : app.world->objects)
            known.try_emplace(object);
    }

    // A keyboard move clamps the camera into the box, wherever a flight left it.
    void noteMove() {
        boxed = true;
        const Camera* c = app.camera;
        reach.wallTicks += std::fabs(c->x) == Camera::limitXZ ||
                           std::fabs(c->z) == Camera::limitXZ || c->y == Camera::minY ||
                           c->y == Camera::maxY;
    }

    // Whether a flight will write the pose in the coming draw.
    void noteFlight() {
        if (app.world->flightActive) {
            boxed = false;
            ++reach.flightFrames;
        }
    }

    // Runs one event and checks what that event must leave behind; returns
    // the first violation, "" when none.
    std::string apply(const Event& e) {
        World* world = app.world;
        InputController* input = app.input;
        fake.modifiers = e.modifiers;
        switch (e.kind) {
        case Kind::KeyDown: {
            fake.exitRequested = false;
            input->onKeyDown(static_cast<unsigned char>(e.a), e.b, e.c);
            noteNewObjects();
            if (e.a == 27) {
                // X reports CTRL+[ and CTRL+3 as Esc too; only a plain Esc quits.
                bool quits = (e.modifiers & ctrlBit) == 0;
                if (fake.exitRequested != quits || (quits && fake.exitStatus != 0))
                    return "Esc with modifiers " + std::to_string(e.modifiers) +
                           (quits ? " did not exit with status 0" : " exited");
                reach.exits += quits;
            } else if (fake.exitRequested) {
                return "key " + std::to_string(e.a) + " exited";
            }
            fake.exitRequested = false;
            break;
        }
        case Kind::KeyUp: input->onKeyUp(static_cast<unsigned char>(e.a), e.b, e.c); break;
        case Kind::SpecialDown: input->onSpecialKeyDown(e.a, 0, 0); break;
        case Kind::SpecialUp: input->onSpecialKeyUp(e.a, 0, 0); break;
        case Kind::Button:
            input->onMouseButton(e.a, e.b, e.c, e.d);
            if (e.a == GLUT_LEFT_BUTTON && e.modifiers != ctrlBit) {
                bandOpen = e.b == GLUT_DOWN;
                if (e.b == GLUT_UP && !world->pickRequested)
                    return "a left release without exactly CTRL filed no pick";
                reach.picksAsked += e.b == GLUT_UP;
            }
            break;
        case Kind::Drag: input->onMouseDrag(e.a, e.b); break;
        case Kind::Move: input->onMouseMove(e.a, e.b); break;
        case Kind::Resize: {
            fake.windowWidth = e.a;
            fake.windowHeight = e.b;
            noteFlight();
            app.reshape(e.a, e.b);  // draws a frame
            glGetDoublev(GL_PROJECTION_MATRIX, projection);
            ++reach.resizes;
            if (std::string v = afterFrame(); !v.empty())
                return v;
            break;
        }
        case Kind::Tick:
            if (std::string v = tick(); !v.empty())
                return v;
            break;
        case Kind::Ticks:
            // Only the camera moves in a long flight: the first tick gets the
            // whole check, the others the camera's.
            if (std::string v = tick(); !v.empty())
                return v;
            for (int k = 1; k < e.a; ++k) {
                bool moving = input->moveForward != 0 || input->moveSideways != 0;
                input->tick();
                ++reach.ticks;
                if (moving)
                    noteMove();
                if (std::string v = cameraHolds(); !v.empty())
                    return v;
            }
            break;
        case Kind::Home: {
            // Landed: no flight goes on from here.
            world->flightActive = false;
            world->flightStepsLeft = 0;
            app.camera->setPose(startPose);
            break;
        }
        case Kind::Frame: {
            noteFlight();
            app.composeFrame();
            ++reach.frames;
            if (std::string v = afterFrame(); !v.empty())
                return v;
            break;
        }
        }
        return invariants();
    }

    // One timer tick and what it must leave behind.
    std::string tick() {
        World* world = app.world;
        InputController* input = app.input;
        bool pickPending = world->pickRequested;
        bool deleting = input->deleteRequested && input->objectEditEnabled;
        std::size_t listedBefore = world->objects.size();
        std::size_t doomedListed = 0;
        if (deleting) {
            // A pick still to be collected replaces the selection before
            // the delete acts on it.
            ++mark;
            for (SceneObject* object : input->awaitingPick
                                           ? std::vector<SceneObject*>(world->pickedObjects.begin(),
                                                                       world->pickedObjects.end())
                                           : input->selection)
                known[object].doomedMark = mark;
            for (SceneObject* object : world->objects)
                doomedListed += known[object].doomedMark == mark;
        }
        bool moving = input->moveForward != 0 || input->moveSideways != 0;
        input->tick();
        ++reach.ticks;
        reach.dragTicks += input->dragging && !input->selection.empty();
        reach.largestSelection =
            std::max(reach.largestSelection, static_cast<int>(input->selection.size()));
        if (moving)
            noteMove();
        if (!pickPending && input->awaitingPick)
            return "a tick after the last pick was served still awaits it";
        if (deleting) {
            reach.deletions += static_cast<int>(doomedListed);
            if (!input->selection.empty() || input->deleteRequested)
                return "a delete tick left a selection or the request";
            if (world->objects.size() != listedBefore - doomedListed)
                return "a delete tick removed other objects than the selected ones";
            for (SceneObject* object : world->objects)
                if (known[object].doomedMark == mark)
                    return "a deleted object is still in the world";
        }
        if (input->windowWidth != fake.windowWidth || input->windowHeight != fake.windowHeight)
            return "the tick did not take the window size";
        if (std::string v = dragFlags(); !v.empty())
            return v;
        return "";
    }

    std::string afterFrame() {
        World* world = app.world;
        if (world->pickRequested)
            return "a frame left the pick request unserved";
        if (!world->pickedObjects.empty())
            ++reach.picksServed;
        for (SceneObject* hit : world->pickedObjects) {
            auto found = known.find(hit);
            if (found == known.end())
                return "a pick queued an object that was never in the world";
            found->second.picked = true;
        }
        GLint mode = 0, modelviewDepth = 0, projectionDepth = 0, texture = -1;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        GLdouble modelview[16], nowProjection[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, nowProjection);
        if (mode != GL_MODELVIEW || modelviewDepth != 1 || projectionDepth != 1 || texture != 0 ||
            !isIdentity(modelview) || !std::equal(nowProjection, nowProjection + 16, projection))
            return "a frame left the matrices or the bound texture changed";
        if (!glIsEnabled(GL_DEPTH_TEST) || !glIsEnabled(GL_LIGHTING) || !glIsEnabled(GL_BLEND) ||
            !glIsEnabled(GL_TEXTURE_2D))
            return "a frame left depth test, lighting, blending or texturing off";
        std::string errors = glErrors();
        if (!errors.empty() && fake.windowWidth > 0 && fake.windowHeight > 0)
            return "GL errors in a frame: " + errors;
        return "";
    }

    // The drag grid belongs to the dragged selection alone.
    std::string dragFlags() {
        InputController* input = app.input;
        ++mark;
        for (SceneObject* object : input->selection)
            known[object].selectedMark = mark;
        for (SceneObject* object : app.world->objects) {
            bool expected = known[object].selectedMark == mark && input->dragging;
            if (object->dragged != expected)
                return expected ? "a dragged selected object draws no drag grid"
                                : "an object outside the dragged selection draws a drag grid";
        }
        return "";
    }

    // What holds between any two events.
    std::string invariants() {
        World* world = app.world;
        InputController* input = app.input;

        if (world->messageLines.size() != 10)
            return "there are " + std::to_string(world->messageLines.size()) + " message lines";

        std::set<std::string> titles;
        for (const RadialMenu* menu : world->menus) {
            if (!titles.insert(menu->title).second)
                return "two menus are titled \"" + menu->title + "\"";
            if (menu->items.size() > static_cast<std::size_t>(RadialMenu::maxItems))
                return "a menu holds " + std::to_string(menu->items.size()) + " items";
            std::set<std::string> labels;
            for (const MenuItem* item : menu->items)
                if (!labels.insert(item->label).second)
                    return "a menu holds two items labelled \"" + item->label + "\"";
        }
        reach.menusOpen = std::max(reach.menusOpen, static_cast<int>(world->menus.size()));

        int selects = 0, cursors = 0;
        for (const SelectionRect* rect : world->selectionRects)
            selects += rect->name == "select";
        for (const OverlayCursor* cursor : world->cursors)
            cursors += cursor->name == "cursor";
        if (selects > 1 || cursors > 1)
            return "an overlay name is held twice";
        if (selects == 1 && !bandOpen)
            return "the \"select\" rectangle outlived the release that closed its band";

        ++mark;
        for (SceneObject* object : input->selection) {
            auto found = known.find(object);
            if (found == known.end() || !found->second.picked)
                return "the selection holds an object no pick returned";
            if (found->second.selectedMark == mark)
                return "the selection holds an object twice";
            found->second.selectedMark = mark;
            if (!(object->size >= minimumSize) || !finite(object->size))
                return "a selected object's size is " + std::to_string(object->size);
            if (!finite(object->x) || !finite(object->y) || !finite(object->z))
                return "a selected object's position is not finite";
            bool red = object->red == 1.0f && object->green == 0.0f && object->blue == 0.0f;
            bool pink = object->red == 1.0f && object->green == 0.5f && object->blue == 0.5f;
            if (!(red || (pink && input->dragging)))
                return "a selected object is not shown in the selection's colour";
        }

        for (SceneObject* object : world->objects) {
            auto found = known.find(object);
            if (found == known.end())
                return "the world lists an object that no key added";
            if (found->second.listedMark == mark)
                return "the world lists an object twice";
            found->second.listedMark = mark;
            bool isSelected = found->second.selectedMark == mark;
            if (!(object->size >= minimumSize) || !finite(object->size))
                return "an object's size is " + std::to_string(object->size);
            if (!finite(object->x) || !finite(object->y) || !finite(object->z))
                return "an object's position is not finite";
            if (!isSelected &&
                (object->red != object->baseRed || object->green != object->baseGreen ||
                 object->blue != object->baseBlue))
                return "an object outside the selection is not in its base colour";
        }

        return cameraHolds();
    }

    std::string cameraHolds() {
        const Camera* camera = app.camera;
        if (!finite(camera->x) || !finite(camera->y) || !finite(camera->z) ||
            !finite(camera->yaw) || !finite(camera->pitch))
            return "the camera pose is not finite";
        if (!(std::fabs(camera->pitch) < poleDegrees))
            return "the camera pitch reached the pole: " + std::to_string(camera->pitch);
        if (boxed &&
            (std::fabs(camera->x) > Camera::limitXZ || std::fabs(camera->z) > Camera::limitXZ ||
             camera->y < Camera::minY || camera->y > Camera::maxY))
            return "the camera left the position box";
        return "";
    }

    // The state a failure is read against.
    std::string stateNow() const {
        const Camera* c = app.camera;
        const World* w = app.world;
        const InputController* in = app.input;
        std::ostringstream out;
        out << "camera (" << c->x << ", " << c->y << ", " << c->z << ") yaw " << c->yaw << " pitch "
            << c->pitch << "; flight " << (w->flightActive ? "on" : "off") << ", "
            << w->flightStepsLeft << " steps of pitch " << w->flightStep.pitch << " toward pitch "
            << w->flightTarget.pitch << "; bookmark pitches";
        for (const Bookmark* b : w->bookmarks)
            out << " " << (b->isSet ? std::to_string(b->pitch) : std::string("-"));
        out << "; " << w->objects.size() << " objects, selection " << in->selection.size()
            << ", window " << fake.windowWidth << " x " << fake.windowHeight;
        return out.str();
    }

    std::string lastEvents() const {
        std::string text;
        for (const Event& e : recent)
            text += "  " + describe(e) + "\n";
        return text;
    }
};

bool FuzzTest::sceneryLoaded = false;
GLuint FuzzTest::scenery[7] = {};

TEST_P(FuzzTest, RandomInputKeepsTheWorldConsistent) {
    const int seed = GetParam();
    const int events = envInt("VARNHOLT_FUZZ_EVENTS", defaultEvents);
    EventSource source(static_cast<std::uint64_t>(seed));
    const bool trace = envInt("VARNHOLT_FUZZ_TRACE", 0) != 0;
    for (int i = 0; i < events; ++i) {
        Event e = source.next(fake.windowWidth, fake.windowHeight);
        recent.push_back(e);
        if (recent.size() > eventsShownOnFailure)
            recent.pop_front();
        std::string violation = apply(e);
        if (trace)
            std::printf("%d: %s -> %s\n", i, describe(e).c_str(), stateNow().c_str());
        if (!violation.empty()) {
            ADD_FAILURE() << "seed " << seed << ", event " << i << " (" << describe(e)
                          << "): " << violation << "\n"
                          << stateNow() << "\nthe last events:\n"
                          << lastEvents();
            return;
        }
    }
    reach.cubesAdded = static_cast<int>(known.size()) - 1000;
    std::printf("seed %d: %d ticks, %d frames, %d picks asked for, %d served with hits, largest "
                "selection %d, "
                "%d drag ticks, %d deleted, %d cubes added, %d flight frames, %d menus, "
                "%d resizes, %d exits, %d ticks at the box walls\n",
                seed, reach.ticks, reach.frames, reach.picksAsked, reach.picksServed,
                reach.largestSelection, reach.dragTicks, reach.deletions, reach.cubesAdded,
                reach.flightFrames, reach.menusOpen, reach.resizes, reach.exits, reach.wallTicks);
    // A stream that never got there checked nothing of those states.
    EXPECT_GT(reach.picksServed, 0) << "seed " << seed << " served no pick with hits";
    EXPECT_GT(reach.flightFrames, 0) << "seed " << seed << " drew no frame of a flight";
    EXPECT_GT(reach.dragTicks, 0) << "seed " << seed << " dragged no selection";
}

INSTANTIATE_TEST_SUITE_P(Seeds, FuzzTest,
                         ::testing::Range(envInt("VARNHOLT_FUZZ_FIRST", defaultFirstSeed),
                                          envInt("VARNHOLT_FUZZ_FIRST", defaultFirstSeed) +
                                              envInt("VARNHOLT_FUZZ_SEEDS", defaultSeeds)));
