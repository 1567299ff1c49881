// Camera bookmarks and flights: the step count, the equal partial frames,
// the exact landing, the fly-to pose and the requests that start nothing.
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/ModelTest.h"
#include "world/World.h"

#include <limits>

namespace {

// The fixture's world with an object to fly to, not listed.
class Flights : public WorldModelTest {
protected:
    SceneObject* target = nullptr;

    // Google Test builds a new fixture for each TEST_F, so no bookmark or flight carries over
    // between tests; the rows of the table below do share one world.
    void SetUp() override {
        WorldModelTest::SetUp();
        target = makeCube(100, 10, 50);  // size 3
    }
};

// Recall uses the row's slot and speed; FlyTo uses `target` and the speed and ignores the slot.
enum class Start { Recall, FlyTo };

struct FlightCase {
    const char* what;
    CameraPose stored;  // stored into slot 4 first, unless `store` is false
    bool store;
    CameraPose start;  // the camera when the flight is requested
    Start how;
    unsigned slot;
    float speed;
    // The expected counts fit the whole part of distance / speed, plus one: 10 units at speed 2
    // give 5 + 1 = 6, and no distance gives 1. Angles don't count: the row that turns 340 degrees
    // moves (6, 8), which is 10 units, and also takes 6.
    int steps;              // 0: no flight starts
    // Not always landing minus start: from yaw -90 the parts cover -90 toward -180, while the
    // landing is written as 180.
    CameraPose difference;  // covered in `steps` equal parts, the last one exact
    CameraPose landing;
};

// From -huge to huge the difference overflows to infinity, so no step count can be formed.
const float huge = std::numeric_limits<float>::max();
const float nan = std::numeric_limits<float>::quiet_NaN();

// clang-format off
const FlightCase flightCases[] = {
    {"already at the stored place: one frame sets the angles", {10, 20, 30, 45, -10}, true,
     {10, 20, 30, 0, 0}, Start::Recall, 4, 2.0f, 1, {0, 0, 0, 45, -10}, {10, 20, 30, 45, -10}},
    {"10 units at speed 2: five partial frames, then the bookmark", {10, 20, 0, 0, -30}, true,
     {0, 20, 0, 0, -30}, Start::Recall, 4, 2.0f, 6, {10, 0, 0, 0, 0}, {10, 20, 0, 0, -30}},
    {"-340 degrees rather than +20", {6, 28, 0, -170, 0}, true, {0, 20, 0, 170, 0},
     Start::Recall, 4, 2.0f, 6, {6, 8, 0, -340, 0}, {6, 28, 0, -170, 0}},
    {"fly to an object of size 3 at (100, 10, 50)", {}, false, {0, 20, 0, 30, -30},
     Start::FlyTo, 0, 200.0f, 1, {106, -4, 50, 150, -15}, {106, 16, 50, 180, -45}},
    {"from yaw -90 through -135 toward -180, finishing at 180", {}, false,
     {-194, 16, 50, -90, 0}, Start::FlyTo, 0, 200.0f, 2, {300, 0, 0, -90, -45},
     {106, 16, 50, 180, -45}},
    // Requests that start nothing.
    {"an empty slot", {}, false, {0, 20, 0, 0, -30}, Start::Recall, 4, 2.0f, 0, {}, {}},
    {"slot 10", {10, 20, 0, 0, -30}, true, {0, 20, 0, 0, -30}, Start::Recall, 10, 2.0f, 0, {},
     {}},
    {"a negative recall speed", {10, 20, 0, 0, -30}, true, {0, 20, 0, 0, -30}, Start::Recall, 4,
     -2.0f, 0, {}, {}},
    {"a recall speed of exactly 0.0001", {10, 20, 0, 0, -30}, true, {0, 20, 0, 0, -30},
     Start::Recall, 4, 0.0001f, 0, {}, {}},
    {"a negative fly-to speed", {}, false, {0, 20, 0, 0, -30}, Start::FlyTo, 0, -200.0f, 0, {},
     {}},
    {"a fly-to speed of 0", {}, false, {0, 20, 0, 0, -30}, Start::FlyTo, 0, 0.0f, 0, {}, {}},
    {"a fly-to speed of 0.00005", {}, false, {0, 20, 0, 0, -30}, Start::FlyTo, 0, 0.00005f, 0,
     {}, {}},
    {"more frames than an int holds", {1e6f, 20, 0, 0, -30}, true, {-1e6f, 20, 0, 0, -30},
     Start::Recall, 4, 0.0005f, 0, {}, {}},
    {"a distance beyond float range", {huge, 20, 0, 0, -30}, true, {-huge, 20, 0, 0, -30},
     Start::Recall, 4, 2.0f, 0, {}, {}},
    {"a broken camera pose", {10, 20, 0, 0, -30}, true, {nan, 20, 0, 0, -30}, Start::Recall, 4,
     2.0f, 0, {}, {}},
};
// clang-format on

TEST_F(Flights, FlightsTakeTheirStepCountInEqualFramesAndLandExactly) {
    for (const FlightCase& c : flightCases) {
        SCOPED_TRACE(c.what);
        // Every row runs in the same world, so a flight left over from one row must not pass for
        // one started by the next.
        world->flightActive = false;
        world->flightStepsLeft = 0;
        // Earlier rows store into slot 4; without this the "empty slot" row would find their
        // bookmark.
        world->bookmarks[4]->isSet = false;
        if (c.store) {
            // A bookmark is taken from the camera, so the stored pose goes in first and the start
            // pose replaces it afterwards. The slot 10 row stores into slot 4 instead, which
            // leaves its recall as the only use of slot 10.
            camera.setPose(c.stored);
            world->storeBookmark(c.slot < 10 ? c.slot : 4);
        }
        camera.setPose(c.start);
        if (c.how == Start::Recall)
            world->recallBookmark(c.slot, c.speed);
        else
            world->flyToObject(target, c.speed);

        // `difference` and `landing` are left empty in these rows and are not read.
        if (c.steps == 0) {
            EXPECT_FALSE(world->flightActive);
            EXPECT_EQ(world->flightStepsLeft, 0);
            continue;
        }
        // A failed ASSERT ends the whole test, not just this row; the frames below make sense only
        // with a running flight of the right length.
        ASSERT_TRUE(world->flightActive);
        ASSERT_EQ(world->flightStepsLeft, c.steps);
        const int n = c.steps;
        // Checks the n - 1 partial frames. With 10 units in 6 steps, frame 3 expects x = 0 + 10 *
        // 3 / 6 = 5; the product is a float, so the division drops nothing.
        for (int frame = 1; frame < n; ++frame) {
            world->stepFlight();
            const CameraPose& d = c.difference;
            CameraPose expected = {c.start.x + d.x * frame / n, c.start.y + d.y * frame / n,
                                   c.start.z + d.z * frame / n, c.start.yaw + d.yaw * frame / n,
                                   c.start.pitch + d.pitch * frame / n};
            // The tolerance leaves room for rounding in the partial poses; the landing below gets
            // none.
            EXPECT_TRUE(poseNear(camera.pose(), expected, 0.001f)) << "frame " << frame;
            EXPECT_TRUE(world->flightActive);
        }
        // The nth step has to give the landing itself, not a sum of parts, and end the flight.
        world->stepFlight();
        EXPECT_TRUE(poseNear(camera.pose(), c.landing, 0.0f)) << "last frame";
        EXPECT_FALSE(world->flightActive);
    }
}

TEST_F(Flights, StoringOverwritesAndIgnoresSlotsAboveNine) {
    camera.setPose({1, 2, 3, 4, 5});
    world->storeBookmark(3);
    camera.setPose({6, 7, 8, 9, 10});
    world->storeBookmark(3);
    const Bookmark& b = *world->bookmarks[3];
    EXPECT_TRUE(b.isSet);
    EXPECT_TRUE(poseNear({b.x, b.y, b.z, b.yaw, b.pitch}, {6, 7, 8, 9, 10}, 0.0f));

    // The camera still holds the second pose; slot 10 must neither grow the list nor write into
    // another slot.
    world->storeBookmark(10);
    // Asserted first because the loop indexes all ten slots.
    ASSERT_EQ(world->bookmarks.size(), 10u);
    for (unsigned slot = 0; slot < 10; ++slot)
        EXPECT_EQ(world->bookmarks[slot]->isSet, slot == 3) << "slot " << slot;
}

TEST_F(Flights, NewFlightReplacesTheRunningOneFromTheCurrentPose) {
    camera.setPose({10, 20, 0, 0, -30});
    world->storeBookmark(1);
    camera.setPose({0, 20, 0, 0, -30});
    world->recallBookmark(1, 2.0f);  // 6 steps
    world->stepFlight();
    world->stepFlight();
    // Two of the six steps have brought x to 3.33, leaving 6.67 units; at speed 100 that is 0 + 1
    // = 1 step. The 4 steps left of the first flight must not be added or kept.
    world->recallBookmark(1, 100.0f);  // from 3.33 away: one step
    EXPECT_EQ(world->flightStepsLeft, 1);
    world->stepFlight();
    EXPECT_EQ(camera.x, 10.0f);
    EXPECT_FALSE(world->flightActive);
}

TEST_F(Flights, AStepOverThePoleIsRefusedAndTheLandingStillExact) {
    // Stored at pitch -80; steering during the flight has pushed the camera
    // to -88 when the next step of -8 would carry it to -96.
    camera.x = 20;
    // Only x and pitch are changed, so the distance is 20 and the count 20 / 2 + 1 = 11.
    camera.pitch = -80;
    world->storeBookmark(1);
    camera.x = 0;
    camera.pitch = 0;
    world->recallBookmark(1, 2.0f);  // 11 frames
    ASSERT_EQ(world->flightStepsLeft, 11);
    world->stepFlight();
    EXPECT_FLOAT_EQ(camera.pitch, -80.0f / 11);
    // Each step turns the pitch by -80 / 11, about -7.27, so the next one would reach about
    // -95.27, past the pole at -90.
    camera.pitch = -88.0f;
    world->stepFlight();
    EXPECT_FLOAT_EQ(camera.pitch, -88.0f);        // refused, not clamped
    EXPECT_NEAR(camera.x, 2 * 20.0f / 11, 1e-4);  // the rest of the step moves on
    // Later pitch steps from -88 would cross the pole too, so only the exact landing can bring the
    // pitch back to -80.
    while (world->flightActive)
        world->stepFlight();
    EXPECT_EQ(camera.pitch, -80.0f);
    EXPECT_EQ(camera.x, 20.0f);
}

TEST_F(Flights, StepWithNoStepsLeftOnlyEndsTheFlight) {
    world->flightActive = true;
    world->flightStepsLeft = 0;
    // Nonzero in every part, so that a step applied by mistake would show in the pose compared
    // below, which is the one the fixture starts with.
    world->flightStep = {1, 1, 1, 1, 1};
    world->stepFlight();
    EXPECT_FALSE(world->flightActive);
    EXPECT_TRUE(poseNear(camera.pose(), {0, 20, 0, 0, -30}, 0.0f));
}

}  // namespace
