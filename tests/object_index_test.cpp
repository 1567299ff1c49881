// The object index in the real frame and the real selection pass: a world
// of thirty thousand squares over many cells and blocks, before and after
// grows, drags served by frames, and deletions. The frame draws what a scan
// of the whole list would, and each pick gives the records of one that
// draws every object.
#include "camera/Camera.h"
#include "objects/Bounds.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

constexpr std::size_t worldSize = 30000;

class ObjectIndexInFrames : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Copies of a start square share its marker list: thirty thousand
        // lists compiled one by one would only slow the test.
        const SceneObject& pattern = *world->objects.front();
        for (std::size_t i = world->objects.size(); i < worldSize; ++i) {
            auto* o = new SceneObject(pattern);
            o->x = 8.0f * static_cast<float>(i % 100);
            o->z = 5.0f * static_cast<float>(i / 10);
            made.push_back(o);
            world->addObject(o);
        }
    }

    // One frame as the application draws it, the view loaded first; true
    // when the objects it drew are those a scan finds in view, in list order.
    ::testing::AssertionResult frameDrawsWhatAScanFinds() {
        loadView(camera);
        const Frustum view = Frustum::fromCurrentMatrices();
        StreamCapture out(std::cout);
        world->render();
        std::vector<SceneObject*> scanned;
        for (SceneObject* o : world->objects)
            if (view.mayShow(shapeBounds(*o)))
                scanned.push_back(o);
        if (world->objectPass.visible != scanned)
            return ::testing::AssertionFailure()
                   << "drew " << world->objectPass.visible.size() << " objects where a scan finds "
                   << scanned.size();
        return ::testing::AssertionSuccess() << scanned.size() << " drawn";
    }

    std::vector<GLuint> hits(bool everyObject, const PickRegion& region) {
        loadView(camera);
        world->objectPass.way = everyObject ? &ObjectPass::perObject : &ObjectPass::batched;
        std::vector<GLuint> records;
        GLint count = world->runSelectionPass(
            region, static_cast<float>(testWindowWidth) / testWindowHeight, records);
        world->objectPass.way = &ObjectPass::batched;
        EXPECT_GE(count, 0);
        records.resize(4 * static_cast<std::size_t>(std::max(count, 0)));
        return records;
    }

    // Every view of the table, framed and picked; returns how many picks hit
    // (the band over the window in each view, and some of the smaller ones).
    std::size_t checkViews() {
        struct View {
            const char* what;
            float x, y, z, yaw, pitch;
        };
        const View views[] = {
            {"over the grid", -200, 150, 250, 0, -20},
            {"along the grid's length", 400, 60, -100, 90, -15},
            {"far along, looking back", 400, 80, 20000, 270, -10},
            {"straight down on the middle", 400, 300, 7500, 0, -89.9f},
        };
        const PickRegion regions[] = {
            {400, 300, 1, 1},      // a click
            {400, 250, 40, 40},    // a small band
            {400, 300, 800, 600},  // a band over the window
            {60, 60, 120, 120},    // a band in a corner
        };
        std::size_t hitting = 0;
        for (const View& v : views) {
            SCOPED_TRACE(v.what);
            camera.setPose({v.x, v.y, v.z, v.yaw, v.pitch});
            EXPECT_TRUE(frameDrawsWhatAScanFinds());
            for (const PickRegion& r : regions) {
                SCOPED_TRACE(::testing::Message() << "region of " << r.width << " x " << r.height);
                const std::vector<GLuint> all = hits(true, r);
                EXPECT_EQ(hits(false, r), all);
                hitting += all.empty() ? 0 : 1;
            }
        }
        return hitting;
    }
};

TEST_F(ObjectIndexInFrames, FramesAndPicksVisitWhatAScanWouldThroughChanges) {
    EXPECT_GE(checkViews(), 6u);

    // Grown, some past a cell's reach; dragged a long way by requests that
    // the frames serve; then every seventh deleted, shifting the names of
    // all that follow.
    for (std::size_t k = 0; k < worldSize; k += 97)
        world->objects[k]->size = k % 2 ? 6.0f : 60.0f;
    camera.setPose({-200, 150, 250, 0, -20});
    std::vector<SceneObject*> dragged;
    for (std::size_t k = 13; k < 1000; k += 50)
        dragged.push_back(world->objects[k]);
    for (SceneObject* o : dragged) {
        o->requestGrab(400, 300);
        o->dragged = true;
    }
    EXPECT_TRUE(frameDrawsWhatAScanFinds());
    for (int step = 1; step <= 5; ++step) {
        for (SceneObject* o : dragged)
            o->requestDragMove(400 + 60 * step, 300 - 40 * step);
        EXPECT_TRUE(frameDrawsWhatAScanFinds());
    }
    for (SceneObject* o : dragged)
        o->dragged = false;
    std::vector<SceneObject*> victims;
    for (std::size_t k = 3; k < worldSize; k += 7)
        victims.push_back(world->objects[k]);
    world->removeObjects(victims);
    world->removeObject(world->objects.front());
    EXPECT_GE(checkViews(), 6u);
}

}  // namespace
