// Camera: the moves, the turn wrap, the position box and steering, with no
// window: steering reads only the window size, from the toolkit fake.
#include "camera/Camera.h"
#include "tests/ModelTest.h"

#include <cmath>
#include <limits>

namespace {

enum class Move { Forward, Backward, Left, Right, Turn };

struct MoveCase {
    const char* what;
    CameraPose start;
    Move move;
    float amount;
    CameraPose expected;
};

void perform(Camera& c, Move move, float amount) {
    switch (move) {
    case Move::Forward: c.moveForward(amount); break;
    case Move::Backward: c.moveBackward(amount); break;
    case Move::Left: c.strafeLeft(amount); break;
    case Move::Right: c.strafeRight(amount); break;
    case Move::Turn: c.turnYaw(amount); break;
    }
}

// clang-format off
const MoveCase moveCases[] = {
    {"forward at pitch -30 lowers by half the distance", {0, 20, 0, 0, -30}, Move::Forward, 1.5f,
     {1.299038f, 19.25f, 0, 0, -30}},
    {"backward reverses all three components", {0, 20, 0, 0, -30}, Move::Backward, 1.5f,
     {-1.299038f, 20.75f, 0, 0, -30}},
    {"forward stops at the floor", {0, 1.5f, 0, 0, -30}, Move::Forward, 10.0f,
     {8.660254f, 1.1f, 0, 0, -30}},
    {"forward stops at the ceiling", {0, 999, 0, 0, 90}, Move::Forward, 10.0f,
     {0, 1000, 0, 0, 90}},
    {"x clamps at +5000 exactly", {4999, 20, 0, 0, 0}, Move::Forward, 10.0f, {5000, 20, 0, 0, 0}},
    {"x clamps at -5000 exactly", {-4999, 20, 0, 0, 0}, Move::Backward, 10.0f,
     {-5000, 20, 0, 0, 0}},
    {"z clamps at +5000", {0, 20, 4999, 90, 0}, Move::Forward, 10.0f, {0, 20, 5000, 90, 0}},
    {"strafe right at pitch 60 keeps the height", {0, 20, 0, 0, 60}, Move::Right, 2.0f,
     {0, 20, 2, 0, 60}},
    {"strafe left at pitch -60 keeps the height", {0, 20, 0, 0, -60}, Move::Left, 2.0f,
     {0, 20, -2, 0, -60}},
    {"turn right over +180 restarts from -180", {0, 20, 0, 179, 0}, Move::Turn, 2.0f,
     {0, 20, 0, -178, 0}},
    {"turn left under -180 restarts from +180", {0, 20, 0, -179, 0}, Move::Turn, -2.0f,
     {0, 20, 0, 178, 0}},
    {"a sum of exactly 180 wraps", {0, 20, 0, 179, 0}, Move::Turn, 1.0f, {0, 20, 0, -179, 0}},
    {"an ordinary turn adds", {0, 20, 0, 10, 0}, Move::Turn, 5.0f, {0, 20, 0, 15, 0}},
    {"moves never limit the pitch", {0, 20, 0, 0, 120}, Move::Forward, 1.0f,
     {-0.5f, 20.866025f, 0, 0, 120}},
};
// clang-format on

}  // namespace

TEST(CameraMoves, Table) {
    for (const MoveCase& c : moveCases) {
        SCOPED_TRACE(c.what);
        Camera camera(c.start.x, c.start.y, c.start.z, c.start.yaw, c.start.pitch);
        perform(camera, c.move, c.amount);
        EXPECT_TRUE(poseNear(camera.pose(), c.expected, 1e-4f));
    }
}

TEST(CameraMoves, StrafeAtSteepPitchMovesExactlyTheDistanceLevel) {
    Camera camera(0, 20, 0, 37, 60);
    camera.strafeRight(3.0f);
    EXPECT_FLOAT_EQ(camera.y, 20.0f);
    EXPECT_NEAR(std::hypot(camera.x, camera.z), 3.0, 1e-5);
    EXPECT_FLOAT_EQ(camera.pitch, 60.0f);
    EXPECT_FLOAT_EQ(camera.yaw, 37.0f);
}

TEST(CameraConstruction, DefaultsAndClampedStart) {
    Camera camera(0, 20, 0, 0, -30);
    EXPECT_EQ(camera.fieldOfView, 0.0f);
    EXPECT_EQ(camera.steerRate, 0.2f);
    EXPECT_NEAR(camera.targetX(), 0.866025f, 1e-6);
    EXPECT_NEAR(camera.targetZ(), 0.0f, 1e-6);
    Camera outside(9000, -5, -9000, 0, 0);
    EXPECT_EQ(outside.x, 5000.0f);
    EXPECT_EQ(outside.y, 1.1f);
    EXPECT_EQ(outside.z, -5000.0f);
}

class CameraSteer : public ModelTest {};

// The gain: a pointer at the window's edge turns by the field of view times
// the steer rate, the horizontal turn scaled by height / width.
TEST_F(CameraSteer, TurnsTowardThePointerInProportionToItsDistanceFromTheCentre) {
    const struct {
        const char* what;
        int windowWidth, windowHeight;
        float fieldOfView;
        float yaw, pitch;        // at the start
        int pointerX, pointerY;  // toolkit pixels, y down
        bool steered;
        float expectedYaw, expectedPitch;
    } cases[] = {
        {"at the centre nothing changes", 1024, 768, 45, 12, -30, 512, 384, true, 12, -30},
        {"top right corner: 45 * 0.05 up, 45 * 1080 / 1920 * 0.05 right", 1920, 1080, 45, 0, 0,
         1920, 0, true, 1.265625f, 2.25f},
        {"near the limit the pitch step to 90.25 is refused, not clamped, and the yaw turns", 1024,
         768, 45, 0, 88, 1024, 0, true, 1.6875f, 88},
        {"a zero field of view does nothing", 1024, 768, 0, 5, -30, 0, 0, false, 5, -30},
        {"a collapsed window does nothing", 1024, 0, 45, 5, -30, 0, 0, false, 5, -30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.windowWidth = c.windowWidth;
        fake.windowHeight = c.windowHeight;
        Camera camera(0, 20, 0, c.yaw, c.pitch);
        camera.fieldOfView = c.fieldOfView;
        camera.steerRate = 0.05f;
        EXPECT_EQ(camera.steerToward(c.pointerX, c.pointerY), c.steered);
        EXPECT_NEAR(camera.yaw, c.expectedYaw, 1e-5);
        EXPECT_NEAR(camera.pitch, c.expectedPitch, 1e-5);
    }
}

// One long mouse-look drag can bring a turn of many full circles in one
// tick; the heading still ends in (-180, 180], so the next flight turns by a
// real difference. Steps under a full turn keep the far-end restart, save
// where it lands on -180 itself: a turn of 0 from exactly 180, the heading a
// fly-to leaves, stays 180 where the restart alone would alternate -180 and
// 180 tick by tick, so a recalled bookmark always turns the short way.
TEST(CameraTurn, StepsOfAFullTurnOrMoreEndInRange) {
    const struct {
        float start, step, expected;
    } cases[] = {
        {0, 25218.6f, -161.4f},                 // the restart gives 25038.6, 69 turns too many
        {100, -1e6f, -100},                     // -999820 less 2777 turns
        {0, 720, 180},                          // 540: one turn too many lands on +180
        {0, -720, 180},                         // -540 gives -180, outside, hence +180
        {10, 360, 180},                         // a step of exactly one turn
        {179, 359, 179},                        // under a full turn: the restart as it was
        {-179, -359, -179},     {180, 0, 180},  // the restart alone gives -180
    };
    for (const auto& c : cases) {
        Camera camera(0, 20, 0, c.start, 0);
        EXPECT_TRUE(camera.turnYaw(c.step));
        EXPECT_NEAR(camera.yaw, c.expected, 0.01f) << c.start << " turned by " << c.step;
        EXPECT_GT(camera.yaw, -180.0f);
        EXPECT_LE(camera.yaw, 180.0f);
    }
}

// The one pitch rule that steering, mouse-look and flights share: a step
// that would carry the pitch past 89.8 degrees either way is refused whole,
// never clamped, and a broken step changes nothing.
TEST(CameraTilt, RefusesAStepPastThePoleAndKeepsThePitch) {
    const struct {
        const char* what;
        float start, step;
        bool applied;
        float expected;
    } cases[] = {
        {"an ordinary step adds", 10, 5, true, 15},
        {"up to the limit exactly", 88, 1.8f, true, 89.8f},
        {"down to the limit exactly", -88, -1.8f, true, -89.8f},
        {"past the limit upward", 88, 2, false, 88},
        {"past the limit downward", -89, -1, false, -89},
        {"from beyond the limit, back inside", 120, -40, true, 80},
        {"a step that is not a number", 10, std::numeric_limits<float>::quiet_NaN(), false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Camera camera(0, 20, 0, 0, c.start);
        EXPECT_EQ(camera.tiltBy(c.step), c.applied);
        EXPECT_NEAR(camera.pitch, c.expected, 1e-5);
    }
}
