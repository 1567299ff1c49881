// The batch comparison's fixture: one frame of the application drawn the
// batched way and the per-object way from the same state, and the pictures
// compared pixel by pixel. The listed scenes (batch_test.cpp) and the random
// views (batch_random_test.cpp) share it.
#pragma once

#include "app/Application.h"
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

// A scene whose objects cover fewer pixels than this compares next to nothing.
constexpr std::size_t minimumObjectPixels = 200;

// How far two pictures are apart: the largest difference of one channel of
// a pixel, in 1/255 steps, and how many pixels differ at all and by more
// than one.
struct PixelDifference {
    int largest = 0;
    std::size_t largestAt = 0;  // pixel index, row by row from the bottom
    std::size_t differing = 0;
    std::size_t overOne = 0;
    std::size_t pixels = 0;
    std::size_t drawn = 0;         // pixels of the reference that are not the clear colour
    std::size_t objectPixels = 0;  // where the reference differs from the scenery alone
    double overOneShare() const { return pixels ? 100.0 * overOne / pixels : 0.0; }
};

// The statistics text at the bottom left, which counts the objects.
constexpr int hudRows = 80;

// The largest difference of one channel of pixel `p`, in 1/255 steps.
inline int channelDifference(const BackBuffer& first, const BackBuffer& second, std::size_t p) {
    int worst = 0;
    for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(first.bytes()[4 * p + c] - second.bytes()[4 * p + c]));
    return worst;
}

// Pixels above the statistics where the two pictures differ at all.
inline std::size_t differingPixels(const BackBuffer& first, const BackBuffer& second) {
    std::size_t count = 0;
    for (int y = hudRows; y < testWindowHeight; ++y)
        for (int x = 0; x < testWindowWidth; ++x)
            count += first.at(x, y) != second.at(x, y);
    return count;
}

// Pixels of the picture that are not the clear colour.
inline std::size_t drawnPixels(const BackBuffer& picture) {
    std::size_t count = 0;
    for (int y = 0; y < testWindowHeight; ++y)
        for (int x = 0; x < testWindowWidth; ++x)
            count += picture.at(x, y) != white;
    return count;
}

inline PixelDifference compare(const BackBuffer& first, const BackBuffer& second) {
    PixelDifference d;
    d.pixels = first.bytes().size() / 4;
    for (std::size_t p = 0; p < d.pixels; ++p) {
        const int worst = channelDifference(first, second, p);
        if (worst > d.largest)
            d.largest = worst, d.largestAt = p;
        if (worst > 0)
            ++d.differing;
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

// One frame drawn each way, and once without its objects.
struct Pictures {
    BackBuffer reference, batched, scenery;
    // The objects as the frame drew them, its requests served.
    std::vector<SceneObject> drawn;
};

class Batches : public SceneryTest {
protected:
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
    // Objects as a selection leaves them: half-way to red.
    void select(std::size_t first, std::size_t count) {
        for (std::size_t k = first; k < first + count && k < app.world->objects.size(); ++k) {
            SceneObject* o = app.world->objects[k];
            o->red = 1.0f, o->green = o->blue = 0.0f;
        }
    }
    // The frame of the present state drawn both ways and without its
    // objects; the state is as before when it returns.
    void drawEachWay(Pictures& out) {
        SceneState state;
        state.take(app);
        auto drawOneWay = [&](bool perObject, BackBuffer& picture) {
            state.give(app);
            app.world->objectPass.perObject = perObject;
            app.composeFrame();
            picture = BackBuffer();
        };
        drawOneWay(true, out.reference);
        drawOneWay(false, out.batched);
        out.drawn.clear();
        for (const SceneObject* o : app.world->objects)
            out.drawn.push_back(*o);
        // The same frame without its objects: two ways that both drew none
        // of them would agree perfectly.
        state.give(app);
        app.world->objects.clear();
        app.composeFrame();
        out.scenery = BackBuffer();
        state.give(app);
        app.world->objectPass.perObject = false;
    }
    // One frame drawn each way from the same state, measured and reported.
    PixelDifference drawBothWays(const char* what) {
        Pictures pictures;
        drawEachWay(pictures);
        EXPECT_EQ(glErrors(), "");
        PixelDifference d = compare(pictures.reference, pictures.batched);
        d.drawn = drawnPixels(pictures.reference);
        d.objectPixels = differingPixels(pictures.reference, pictures.scenery);
        std::cout << what << ": " << d.overOne << " pixels (" << d.overOneShare()
                  << " %) differ by more than 1/255, the largest difference is " << d.largest
                  << "/255; the objects show in " << d.objectPixels << " pixels";
        if (d.largest > 0)
            std::cout << " at (" << d.largestAt % testWindowWidth << ", "
                      << d.largestAt / testWindowWidth << ")";
        std::cout << "\n";
        return d;
    }
};
