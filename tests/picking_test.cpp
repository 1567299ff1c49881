// Picking through the real selection buffer: a small scene of cubes in front
// of a level camera, clicks and rubber bands served by the render pass.
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/glu.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

struct Place {
    float x, y, z;
};

class Picking : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Level at height 10, looking along +x.
        camera.setPose({0, 10, 0, 0, 0});
        removeStartObjects();
    }

    SceneObject* add(Place p) { return addCube(p.x, p.y, p.z); }
    void click(int x, int y) {
        world->pickRubberBand = false;
        world->pickX = x, world->pickY = y, world->pickSize = 1;
        world->pickRequested = true;
    }
    void band(int x1, int y1, int x2, int y2) {
        world->pickRubberBand = true;
        world->pickX = x1, world->pickY = y1, world->pickX2 = x2, world->pickY2 = y2;
        world->pickRequested = true;
    }
    // One frame as the application draws it; returns what it printed.
    std::string frame() {
        loadView(camera);
        StreamCapture out(std::cout);
        world->render();
        EXPECT_FALSE(world->pickRequested);
        return out.str();
    }
    std::vector<SceneObject*> taken() {
        std::vector<SceneObject*> all;
        while (SceneObject* o = world->takePickedObject())
            all.push_back(o);
        return all;
    }
    // Toolkit pixels (y down) of a scene point in the current view.
    void toolkitPoint(const SceneObject* o, int& x, int& y) {
        GLdouble modelview[16], projection[16], wx, wy, wz;
        GLint viewport[4];
        loadView(camera);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(o->x, o->y, o->z, modelview, projection, viewport, &wx, &wy, &wz);
        x = static_cast<int>(wx);
        y = testWindowHeight - static_cast<int>(wy);
    }
};

TEST_F(Picking, ClickOnOverlappingObjectsTakesTheNearerWhateverItsPlaceInTheList) {
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near listed first" : "near listed second");
        world->objects.clear();  // the cubes stay in `made`
        SceneObject* nearCube;
        if (nearFirst) {
            nearCube = add({30, 10, 0});
            add({60, 10, 0});
        } else {
            add({60, 10, 0});
            nearCube = add({30, 10, 0});
        }
        click(400, 300);
        EXPECT_EQ(frame(), "---selecting one object, 2 hits total\n");
        EXPECT_EQ(taken(), std::vector<SceneObject*>{nearCube});
    }
}

TEST_F(Picking, RubberBandQueuesEveryHitInListOrderWhateverTheDepth) {
    std::vector<SceneObject*> inside = {add({30, 10, -4}), add({80, 10, 6}), add({20, 10, 2}),
                                        add({60, 10, -8}), add({45, 10, 0})};
    add({30, 10, -25});        // out of view
    add({30, 10, 12});         // in view, right of the band
    band(600, 400, 200, 200);  // dragged up and left: corners in either order
    EXPECT_EQ(frame(), "---selecting multiple objects, 5 hits total\n");
    EXPECT_EQ(taken(), inside);
    EXPECT_EQ(world->takePickedObject(), nullptr);
}

TEST_F(Picking, ClickOnEmptySkyPrintsAndQueuesNothing) {
    add({30, 10, 0});
    click(5, 5);
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(world->takePickedObject(), nullptr);
}

TEST_F(Picking, AfterARemovalTheNextObjectIsPickedUnderTheFreedName) {
    SceneObject* first = add({30, 10, -8});
    add({30, 10, 0});
    SceneObject* third = add({30, 10, 8});
    ASSERT_TRUE(world->removeObject(first));
    int x, y;
    toolkitPoint(third, x, y);
    click(x, y);
    EXPECT_EQ(frame(), "---selecting one object, 1 hits total\n");
    EXPECT_EQ(taken(), std::vector<SceneObject*>{third});
}

TEST_F(Picking, ResultsQueueBehindOlderOnes) {
    SceneObject* left = add({30, 10, -6});
    SceneObject* right = add({30, 10, 6});
    int x, y;
    toolkitPoint(right, x, y);
    click(x, y);
    frame();
    toolkitPoint(left, x, y);
    click(x, y);
    frame();
    EXPECT_EQ(taken(), (std::vector<SceneObject*>{right, left}));
}

TEST_F(Picking, BandWithoutWidthOrHeightIsOnePixelThin) {
    SceneObject* onAxis = add({30, 10, 0});
    add({30, 16, 8});  // above and right of the window centre
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"horizontal drag through the centre", 100, 300, 700, 300},
        {"vertical drag through the centre", 400, 50, 400, 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        band(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(frame(), "---selecting multiple objects, 1 hits total\n");
        EXPECT_EQ(taken(), std::vector<SceneObject*>{onAxis});
    }
}

TEST_F(Picking, EmptyListOrCollapsedWindowClearsTheRequestAndQueuesNothing) {
    click(400, 300);
    EXPECT_EQ(frame(), "");
    band(0, 0, 800, 600);
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(world->takePickedObject(), nullptr);

    add({30, 10, 0});
    for (int* side : {&fake.windowHeight, &fake.windowWidth}) {
        *side = 0;
        click(400, 300);
        EXPECT_EQ(frame(), "");
        EXPECT_EQ(world->takePickedObject(), nullptr);
        *side = side == &fake.windowHeight ? testWindowHeight : testWindowWidth;
    }
}

// A pending placement must be served with the frame's own projection, not
// with the narrowed one of a pick that runs in the same frame.
TEST_F(Picking, MoveDueInAPickFrameLandsAsInAnyOtherFrame) {
    camera.y = 20.0f, camera.pitch = -30.0f;
    SceneObject* placed = add({-7, 3, -9});
    add({30, 10, 0});
    placed->placeAtScreenPoint(400, 300);
    click(700, 100);
    frame();
    EXPECT_FALSE(placed->movePending);
    EXPECT_NEAR(placed->x, 29.445, 0.01);  // 17 / tan 30, under the centre
    EXPECT_NEAR(placed->z, 0.0, 0.01);
}

}  // namespace

namespace {

// The culled selection pass against one that draws every object: the same
// hit records, in the same order, with the same depths.
class PickCulling : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();  // the thousand squares of start-up
        auto add = [&](SceneObject* o) {
            o->camera = &camera;
            made.push_back(o);
            world->addObject(o);
            return o;
        };
        add(new SceneObject(-40, 20, 0));                 // behind the start-up camera
        add(new SceneObject(30, 10, 0))->size = 5000.0f;  // a cube the eye is inside
        SceneObject* huge = add(new SceneObject(200, 10, 260, &camera, 0));
        huge->size = 900.0f;                               // a square over much of the view
        add(new SceneObject(60, 3, -25))->dragged = true;  // hit through its grid too
        SceneObject* grown = add(new SceneObject(44, 6, 12, &camera, 0));
        grown->size = 40.0f;
        grown->dragged = true;
        add(new SceneObject(0.5f, 20, 0.5f))->size = 0.2f;  // around the eye, inside the near plane
    }
    // The selection pass as a render pass runs it, one way or the other.
    std::vector<GLuint> hits(bool everyObject, const PickRegion& region) {
        loadView(camera);
        world->objectPass.way = everyObject ? &ObjectPass::perObject : &ObjectPass::batched;
        std::vector<GLuint> records;
        GLint count = world->runSelectionPass(
            region, static_cast<float>(testWindowWidth) / testWindowHeight, records);
        EXPECT_GE(count, 0);
        records.resize(4 * static_cast<std::size_t>(std::max(count, 0)));
        return records;
    }
};

TEST_F(PickCulling, DrawingOnlyWhatTheRegionCanHitChangesNoHit) {
    struct View {
        const char* what;
        float x, y, z, yaw, pitch;
    };
    const View views[] = {
        {"start-up", 0, 20, 0, 0, -30},
        {"over the grid", -200, 150, 250, 0, -20},
        {"among the squares, level", -6, 10, 2, 20, 0},
        {"from behind, looking back", 900, 40, 300, 180, -10},
        {"straight down", 400, 300, 250, 0, -89.9f},
    };
    const PickRegion regions[] = {
        {400, 300, 1, 1},    {0, 0, 1, 1},         {799, 599, 1, 1},
        {5, 300, 1, 1},      {400, 300, 800, 600},  // a band over the window
        {100, 500, 60, 40},                         // a small band off the centre
        {790, 300, 20, 600},                        // a band straddling the right edge
        {400, 300, 1, 600},                         // a band without width, one pixel thin
    };
    std::size_t nonEmpty = 0;
    for (const View& v : views) {
        camera.setPose({v.x, v.y, v.z, v.yaw, v.pitch});
        for (const PickRegion& r : regions) {
            SCOPED_TRACE(::testing::Message()
                         << v.what << ", region at " << r.centreX << ", " << r.centreY << " of "
                         << r.width << " x " << r.height);
            std::vector<GLuint> all = hits(true, r);
            std::vector<GLuint> culled = hits(false, r);
            EXPECT_EQ(culled, all);
            EXPECT_LE(world->objectPass.pickCandidates.size(), world->objects.size());
            nonEmpty += all.empty() ? 0 : 1;
        }
    }
    // The table must exercise hits, not only empty regions.
    EXPECT_GT(nonEmpty, 20u);
}

TEST_F(PickCulling, AClickDrawsOnlyWhatLiesNearThePointer) {
    camera.setPose({-200, 150, 250, 0, -20});
    hits(false, {400, 300, 1, 1});
    // The region is a few pixels across: a handful of the thousand squares,
    // and the extras whose bounds cover most of the view.
    EXPECT_LT(world->objectPass.pickCandidates.size(), 30u);
}

}  // namespace
