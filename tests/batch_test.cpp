// The visible pass drawn in batches against the per-object reference: the
// same scenes, each drawn both ways through the real frame, compared pixel by
// pixel. Beside ordinary views the table holds the hard ones: sizes a held
// key reaches, squares that tie in depth wherever they stand in the list,
// objects behind the eye, and poses at the edges of the position box.
#include "app/Application.h"
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/BatchComparison.h"
#include "tests/GlTest.h"
#include "tests/Renderers.h"
#include "world/World.h"

#include <GL/glu.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// How many pixels may differ by more than 1/255, by processor: a row per
// kind, the one that is here applies. Wherever the two ways place an edge a
// rounding apart, a pixel centre that lies within it changes sides. On
// x86-64 no listed scene has one, though a pose a hundredth of a unit off
// some of them shows one or two; elsewhere the driver's own arithmetic
// rounds the view and the reference's transforms otherwise (the x87 unit's
// wider registers on i386; fused multiply-adds, which the driver's build and
// its code generator use where the processor has them), which moves the
// listed poses the same way. A pass whose vertices drift shows more.
struct Hair {
    const char* processor;
    bool here;
    std::size_t pixelsPastOne;
};
#if defined(__x86_64__)
constexpr bool onX86_64 = true;
#else
constexpr bool onX86_64 = false;
#endif
const Hair hairs[] = {
    {"x86-64", onX86_64, 0},
    {"x87, wider in its registers (i386)", FLT_EVAL_METHOD != 0, 2},
    {"fused multiply-adds (arm64, ppc64el, s390x, riscv64, ...)", !onX86_64 && FLT_EVAL_METHOD == 0,
     2},
};
const Hair& hairHere() {
    return *std::find_if(std::begin(hairs), std::end(hairs), [](const Hair& h) { return h.here; });
}

TEST_F(Batches, EveryScenePaintsWhatTheReferenceDoesWithinAHair) {
    struct Scene {
        const char* what;
        std::function<void()> setUp;
        bool objectsInView = true;  // false: the ground's and the sky's scenes
    };
    Camera& camera = *app.camera;
    const CameraPose overTheGrid{-200, 150, 250, 0, -20};  // as the benchmark looks
    const CameraPose nearerTheGrid{-100, 60, 250, 0, -15};
    const CameraPose startView = camera.pose();
    const CameraPose amongTheGrid{400, 20, 250, 30, -10};
    const CameraPose facingTheFirstRow{36, 14, -40, 90, -5};  // looking along +z at row 0
    // Every `step`-th object grown to `size`, seen from `pose`.
    auto growEvery = [&](std::size_t step, float size, const CameraPose& pose) {
        camera.setPose(pose);
        for (std::size_t k = 0; k < app.world->objects.size(); k += step)
            app.world->objects[k]->size = size;
    };
    auto moveTo = [&](std::size_t k, float x, float y, float z) {
        SceneObject* o = app.world->objects[k];
        o->x = x, o->y = y, o->z = z;
    };
    // Forty squares in four overlapping rows from (x, z) on.
    auto scatterAt = [&](float x, float z) {
        for (std::size_t k = 0; k < 40; ++k)
            moveTo(k, x + 4.0f * (k % 10) + 0.37f * k, 10.0f + 0.13f * k, z + 2.5f * (k / 10));
    };
    const Scene scenes[] = {
        {"the start-up view", [] {}},
        {"over the grid, as the benchmark looks", [&] { camera.setPose(overTheGrid); }},
        {"close up, in among the squares",
         [&] {
             camera.setPose({-6, 10, 2, 20, 0});
         }},
        {"a square straddling the near plane",
         [&] {
             camera.setPose({0.5f, 10, -0.8f, 90, 0});
         }},
        {"from behind the grid, looking back",
         [&] {
             camera.setPose({900, 40, 300, 180, -10});
         }},
        {"a selection",
         [&] {
             camera.setPose(overTheGrid);
             for (std::size_t k = 0; k < 300; k += 3)
                 app.world->objects[k]->red = 1, app.world->objects[k]->green = 0,
                 app.world->objects[k]->blue = 0;
         }},
        {"a drag in progress", [&] { drag(0, 12, 3.0f); }},
        {"a grown selection dragged",
         [&] {
             camera.setPose(overTheGrid);
             drag(100, 20, 20.0f);
         }},
        {"grown and shrunk objects",
         [&] {
             camera.setPose(nearerTheGrid);
             for (std::size_t k = 0; k < 1000; ++k)
                 app.world->objects[k]->size = k % 3 == 0 ? 12.0f : (k % 3 == 1 ? 0.5f : 3.0f);
         }},
        {"all grown, overlapping in their rows",
         [&] {
             camera.setPose(nearerTheGrid);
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
             camera.setPose(nearerTheGrid);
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
             camera.setPose(overTheGrid);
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
             camera.setPose({5000, 1000, 5000, 0, -1});
         },
         false},
        {"from a corner of the box, across the tiles",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundOffsetX = app.world->groundOffsetZ = 4800.0f;
             camera.setPose({5000, 300, 5000, 45, -25});
         },
         false},
        {"an empty world", [&] { app.world->objects.clear(); }, false},
        // ---- the hard scenes: sizes, ties and poses at the edges ----
        {"squares of size 300 around the eye", [&] { growEvery(97, 300.0f, amongTheGrid); }},
        {"squares of size 1000 around the eye", [&] { growEvery(97, 1000.0f, amongTheGrid); }},
        {"squares of size 3000 around the eye", [&] { growEvery(97, 3000.0f, amongTheGrid); }},
        {"squares of size 300 from the start view", [&] { growEvery(97, 300.0f, startView); }},
        {"squares of size 1000 from the start view", [&] { growEvery(97, 1000.0f, startView); }},
        {"squares of size 3000 from the start view", [&] { growEvery(97, 3000.0f, startView); }},
        {"squares of size 300 near the grid", [&] { growEvery(97, 300.0f, nearerTheGrid); }},
        {"squares of size 1000 near the grid", [&] { growEvery(97, 1000.0f, nearerTheGrid); }},
        {"squares of size 3000 near the grid", [&] { growEvery(97, 3000.0f, nearerTheGrid); }},
        {"two overlapping squares in one plane, far apart in the list",
         [&] {
             camera.setPose(facingTheFirstRow);
             moveTo(500, 41.0f, 10.5f, 0.0f);
         }},
        {"a square dragged into another row's plane",
         [&] {
             camera.setPose(facingTheFirstRow);
             select(300, 1);
             moveTo(300, 16.6f, 11.3f, 0.0f);
         }},
        {"a dragged square behind the eye, its grid in view",
         [&] {
             select(5, 1);
             app.world->objects[5]->dragged = true;
             moveTo(5, -12.0f, 16.0f, 2.0f);
         }},
        {"a dragged cube behind the eye",
         [&] {
             SceneObject* cube = addCube(-10.0f, 16.0f, -1.0f);
             cube->dragged = true;
             cube->red = 1.0f, cube->green = cube->blue = 0.5f;
         }},
        {"cubes behind the eye, then cubes in view",
         [&] {
             for (int i = 0; i < 6; ++i)
                 addCube(-6.0f - 8 * i, 12.0f, i % 2 ? -4.0f : 4.0f);
             for (int i = 0; i < 6; ++i)
                 addCube(20.0f + 8 * i, 12.0f, i % 2 ? -4.0f : 4.0f);
         }},
        // The squares are lit with whatever normal is current: a cube that
        // the batched way leaves out must not leave them another.
        {"a cube behind the eye, then squares",
         [&] {
             camera.setPose(facingTheFirstRow);
             addCube(36.0f, 12.0f, -50.0f);
             for (std::size_t k = 0; k < 10; ++k) {
                 app.world->objects.push_back(app.world->objects.front());
                 app.world->objects.pop_front();
             }
         }},
        // Squares dragged to the far corner of the box and seen close up: the
        // coordinates in play are large, so rounding them shows.
        {"squares at the far corner of the box, seen from 15 units",
         [&] {
             camera.setPose({4990, 12, 4975, 90, 0});
             scatterAt(4970.0f, 4990.0f);
         }},
        {"squares at the far corner of the box, seen from 2 units",
         [&] {
             camera.setPose({4990, 12, 4988, 77, 3});
             scatterAt(4970.0f, 4990.0f);
         }},
        {"markers at the far corner of the box, seen from just above",
         [&] {
             camera.setPose({4982, 2.5f, 4994, 90, -80});
             scatterAt(4970.0f, 4990.0f);
         }},
        {"close up to the last square of the grid",
         [&] {
             SceneObject* last = app.world->objects[999];
             camera.setPose({last->x + 0.3f, last->y + 0.9f, last->z - 1.6f, 85, 4});
         }},
        {"looking up from the lowest height, under the grid",
         [&] {
             camera.setPose({380, 1.1f, 240, 30, 60});
             growEvery(7, 30.0f, {380, 1.1f, 240, 30, 60});
         },
         false},
        {"looking up from below the ground, textures on",
         [&] {
             app.world->texturesEnabled = true;
             growEvery(7, 30.0f, {300, -40, 200, 20, 35});
         }},
        // The marker turns close up, where a turn that rounds otherwise than
        // GL's own shows along the diamond's edges.
        {"straight down on object 0's marker",
         [&] {
             SceneObject* first = app.world->objects[0];
             camera.setPose({first->x, 3, first->z, 0, -89.9f});
         }},
        // The first row's plane runs through the eye: its squares are seen
        // exactly edge-on, where the last bit of a transform decides whether
        // a sliver covers a pixel.
        {"straight down on the first square, its row edge-on",
         [&] {
             app.world->texturesEnabled = true;
             camera.setPose({0, 16, 0, 30, -89.9f});
         }},
        {"straight down, textures on",
         [&] {
             app.world->texturesEnabled = true;
             camera.setPose({400, 300, 250, 0, -89.9f});
         }},
        {"from the far corner of the box, looking back at the grid",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundOffsetX = app.world->groundOffsetZ = 4800.0f;
             camera.setPose({5000, 1000, 5000, -135, -8});
         },
         false},
        {"from the far corner of the box, low",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundOffsetX = app.world->groundOffsetZ = -4800.0f;
             camera.setPose({-5000, 1.1f, -5000, 45, 0});
         },
         false},
        {"grown, selected squares lying on a drag grid",
         [&] {
             camera.setPose({20, 30, -20, 60, -25});
             select(20, 20);
             for (std::size_t k = 20; k < 40; ++k)
                 app.world->objects[k]->size = 14.0f;
             SceneObject* cube = addCube(40.0f, 10.0f, 13.0f);
             cube->dragged = true;
         }},
        // ---- the sky and the ground as the frame paints them ----
        // Without textures the sky is the frame's clear and the unlit ground
        // only its depth: the reference draws both, so these hold the clear
        // to the box's grey, the ground's depth to what it hides, and both
        // to the textures and the light that switch them back to drawing.
        {"the sky through the gaps between squares, at the horizon",
         [&] {
             camera.setPose({-60, 11, 250, 0, 1});
         }},
        {"the sky through the gaps between squares, textures on",
         [&] {
             app.world->texturesEnabled = true;
             camera.setPose({-60, 11, 250, 0, 1});
         }},
        {"the horizon from high above",
         [&] {
             camera.setPose({-200, 2000, 250, 0, -5});
         },
         false},
        {"the horizon, the ground lit",
         [&] {
             app.world->groundLit = true;
             camera.setPose({-150, 40, 250, 0, 0});
         }},
        {"the ground from below, squares grown through it",
         [&] {
             growEvery(7, 30.0f, {300, -40, 200, 20, 35});
         }},
        {"the ground from below, lit",
         [&] {
             app.world->groundLit = true;
             growEvery(7, 30.0f, {300, -40, 200, 20, 35});
         }},
        {"the ground from below, lit, textures on",
         [&] {
             app.world->texturesEnabled = true;
             app.world->groundLit = true;
             growEvery(7, 30.0f, {300, -40, 200, 20, 35});
         }},
        {"squares grown through the ground, from just above it",
         [&] {
             growEvery(7, 30.0f, {300, 0.5f, 200, 20, -5});
         }},
        {"grown, selected squares dragged, lying on each other's grids",
         [&] {
             camera.setPose({20, 30, -20, 60, -25});
             drag(20, 20, 14.0f);
         }},
    };
    const Hair& hair = hairHere();
    std::cout << "processor: " << hair.processor << "\n";
    SceneState start;
    start.take(app);
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.what);
        start.give(app);
        scene.setUp();
        PixelDifference d = drawBothWays(scene.what);
        // What the two ways measure apart: a channel's last bit, never more,
        // but for the few edge pixels the processor's row allows.
        EXPECT_LE(d.overOne, hair.pixelsPastOne) << "pixels more than 1/255 apart";
        if (hair.pixelsPastOne == 0) {
            EXPECT_LE(d.largest, 1);
        }
        // On a GL that draws nothing, both ways agree on the clear colour.
        EXPECT_GT(d.drawn, d.pixels / 2) << "the reference is mostly the clear colour";
        if (scene.objectsInView) {
            EXPECT_GE(d.objectPixels, minimumObjectPixels) << "the objects hardly show";
        }
    }
    start.give(app);
}

// The marker's quarter is drawn once as it is and three times turned. GL
// turns the per-object marker by its own value of pi; a batched turn by any
// other value rounds its three turned quarters otherwise, and looking
// straight down on object 0's marker three of their pixels came out 1/255
// off. The one pixel left lies on the quarter drawn unturned, where the two
// ways differ only in the order of their sums.
//
// Under the marker lies the plain ground, which the batched way leaves in the
// cleared grey where the reference draws it. softpipe keeps a drawn pixel's
// colour unrounded until its tile goes back to the buffer, and a cleared one
// rounded to 8 bits, so there the marker blended over each comes out a last
// bit apart all over the diamond; llvmpipe rounds both alike. A row per
// renderer, the one this run draws with applies.
struct MarkerRow {
    const char* renderer;
    std::size_t differing;  // pixels that may differ at all, by 1/255 at most
};
const MarkerRow markerRows[] = {
    {"llvmpipe", 1},
    {"softpipe", 2000},
};

TEST_F(Batches, TheMarkerIsTurnedAsGlTurnsIt) {
    const MarkerRow* row = nullptr;
    for (const MarkerRow& r : markerRows)
        if (std::strcmp(r.renderer, theTestRenderer->name) == 0)
            row = &r;
    ASSERT_NE(row, nullptr) << "no marker row for " << theTestRenderer->name;
    SceneObject* first = app.world->objects[0];
    app.camera->setPose({first->x, 10, first->z, 0, -89.9f});
    PixelDifference d = drawBothWays("straight down on object 0's marker");
    EXPECT_LE(d.largest, 1);
    EXPECT_LE(d.differing, row->differing);
}

}  // namespace
