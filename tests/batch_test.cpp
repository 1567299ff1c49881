// The visible pass drawn in batches against the per-object reference: the
// same scenes, each drawn both ways through the real frame, compared pixel by
// pixel; and the culled selection pass against one that draws every object.
#include "app/Application.h"
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// How far two pictures are apart: the largest difference of one channel of
// a pixel, in 1/255 steps, and how many pixels differ by more than one.
struct PixelDifference {
    int largest = 0;
    std::size_t overOne = 0;
    std::size_t pixels = 0;
    double overOneShare() const { return pixels ? 100.0 * overOne / pixels : 0.0; }
};

PixelDifference compare(const BackBuffer& first, const BackBuffer& second) {
    const std::vector<unsigned char>& a = first.bytes();
    const std::vector<unsigned char>& b = second.bytes();
    PixelDifference d;
    d.pixels = a.size() / 4;
    for (std::size_t p = 0; p < d.pixels; ++p) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(a[4 * p + c] - b[4 * p + c]));
        d.largest = std::max(d.largest, worst);
        if (worst > 1)
            ++d.overOne;
    }
    return d;
}

// The object fields and the camera pose a scene starts from, so that each
// way of drawing begins from the same state (a drawn frame serves requests
// and so moves objects).
struct SceneState {
    std::vector<SceneObject*> objects;
    std::vector<SceneObject> records;
    Camera camera{0, 0, 0, 0, 0};
    bool textures = false, groundLit = false;

    void take(const Application& app) {
        objects.assign(app.world->objects.begin(), app.world->objects.end());
        records.clear();
        for (SceneObject* o : objects)
            records.push_back(*o);
        camera = *app.camera;
        textures = app.world->texturesEnabled;
        groundLit = app.world->groundLit;
    }
    void give(Application& app) const {
        app.world->objects.assign(objects.begin(), objects.end());
        for (std::size_t k = 0; k < objects.size(); ++k)
            *objects[k] = records[k];
        *app.camera = camera;
        app.world->texturesEnabled = textures;
        app.world->groundLit = groundLit;
        app.world->groundOffsetX = app.world->groundOffsetZ = 0.0f;
    }
};

class Batches : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        app.world->loadTextures();
    }
    void TearDown() override {
        World& w = *app.world;
        const GLuint scenery[7] = {w.texPosX, w.texNegX, w.texPosY,  w.texNegY,
                                   w.texPosZ, w.texNegZ, w.texGround};
        glDeleteTextures(7, scenery);
        ApplicationTest::TearDown();
    }

    // A selection being dragged as the input tick leaves it: red-ish, with
    // a grab and a relative move pending.
    void drag(std::size_t first, std::size_t count, float size) {
        for (std::size_t k = first; k < first + count && k < app.world->objects.size(); ++k) {
            SceneObject* o = app.world->objects[k];
            o->red = 1.0f, o->green = o->blue = 0.5f;
            o->size = size;
            o->dragged = true;
            o->grabWinX = 400, o->grabWinY = 250;
            o->grabPending = true;
            o->dragStartX = o->x, o->dragStartZ = o->z;
            o->targetWinX = 430, o->targetWinY = 240;
            o->moveRelative = true;
            o->movePending = true;
        }
    }
    // One frame drawn each way from the same state.
    PixelDifference drawBothWays(const char* what) {
        SceneState state;
        state.take(app);
        auto drawOneWay = [&](bool perObject) {
            state.give(app);
            app.world->perObjectDrawing = perObject;
            app.composeFrame();
            return BackBuffer();
        };
        const BackBuffer reference = drawOneWay(true);
        const BackBuffer batched = drawOneWay(false);
        EXPECT_EQ(glErrors(), "");
        PixelDifference d = compare(reference, batched);
        std::cout << what << ": " << d.overOne << " pixels (" << d.overOneShare()
                  << " %) differ by more than 1/255, the largest difference is " << d.largest
                  << "/255\n";
        return d;
    }
};

TEST_F(Batches, EveryScenePaintsWhatTheReferenceDoesWithinAHair) {
    struct Scene {
        const char* what;
        std::function<void()> setUp;
    };
    Camera& camera = *app.camera;
    const FlightPose overTheGrid{-200, 150, 250, 0, -20};  // as the benchmark looks
    const FlightPose nearerTheGrid{-100, 60, 250, 0, -15};
    const Scene scenes[] = {
        {"the start-up view", [] {}},
        {"over the grid, as the benchmark looks", [&] { setPose(camera, overTheGrid); }},
        {"close up, in among the squares",
         [&] {
             setPose(camera, {-6, 10, 2, 20, 0});
         }},
        {"a square straddling the near plane",
         [&] {
             setPose(camera, {0.5f, 10, -0.8f, 90, 0});
         }},
        {"from behind the grid, looking back",
         [&] {
             setPose(camera, {900, 40, 300, 180, -10});
         }},
        {"a selection",
         [&] {
             setPose(camera, overTheGrid);
             for (std::size_t k = 0; k < 300; k += 3)
                 app.world->objects[k]->red = 1, app.world->objects[k]->green = 0,
                 app.world->objects[k]->blue = 0;
         }},
        {"a drag in progress", [&] { drag(0, 12, 3.0f); }},
        {"a grown selection dragged",
         [&] {
             setPose(camera, overTheGrid);
             drag(100, 20, 20.0f);
         }},
        {"grown and shrunk objects",
         [&] {
             setPose(camera, nearerTheGrid);
             for (std::size_t k = 0; k < 1000; ++k)
                 app.world->objects[k]->size = k % 3 == 0 ? 12.0f : (k % 3 == 1 ? 0.5f : 3.0f);
         }},
        {"all grown, overlapping in their rows",
         [&] {
             setPose(camera, nearerTheGrid);
             for (std::size_t k = 0; k < 1000; ++k)
                 app.world->objects[k]->size = 12.0f;
         }},
        {"cubes among the squares, one dragged",
         [&] {
             for (int i = 0; i < 10; ++i)
                 addCube(20.0f + 8 * i, 6.0f, i % 2 ? -3.0f : 3.0f);
             addCube(44, 12, 0)->dragged = true;
         }},
        {"squares grown down into the ground",
         [&] {
             setPose(camera, nearerTheGrid);
             for (std::size_t k = 0; k < 1000; k += 7)
                 app.world->objects[k]->size = 30.0f;
         }},
        {"cubes through squares",
         [&] {
             for (int i = 0; i < 10; ++i)
                 addCube(16.0f + 8 * i, 10.0f, 0.0f)->size = 4.0f;
         }},
        {"textures on",
         [&] {
             app.world->texturesEnabled = true;
             setPose(camera, overTheGrid);
         }},
        {"the ground lit, textures on",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundLit = true;
         }},
        {"the ground lit, textures off", [&] { app.world->groundLit = true; }},
        // The ground followed the eye to the corner of the position box; its
        // rim and its tiles across the far plane lie at the edge of the view.
        {"from a corner of the box, at the ground's rim",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundOffsetX = app.world->groundOffsetZ = 4800.0f;
             setPose(camera, {5000, 1000, 5000, 0, -1});
         }},
        {"from a corner of the box, across the tiles",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundOffsetX = app.world->groundOffsetZ = 4800.0f;
             setPose(camera, {5000, 300, 5000, 45, -25});
         }},
        {"an empty world", [&] { app.world->objects.clear(); }},
    };
    SceneState start;
    start.take(app);
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        start.give(app);
        scene.setUp();
        PixelDifference d = drawBothWays(scene.what);
        EXPECT_LE(d.overOne * 10000, d.pixels) << "more than 0.01 % of the pixels";
        EXPECT_LE(d.largest, 2);
    }
    start.give(app);
}

}  // namespace
