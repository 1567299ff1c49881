// Test support that needs no GL context: the toolkit fake sized like the
// test window, the world fixture, the pose comparison and the routine
// that releases a world. The model tests (*_model_test.cpp) use it alone,
// without a window; the GL harness (GlTest.h) builds on it.
#pragma once

#include "camera/Camera.h"
#include "tests/ToolkitFake.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <vector>

class SceneObject;

// Size of the test window, in pixels; the fake answers it in model tests too.
constexpr int testWindowWidth = 800;
constexpr int testWindowHeight = 600;

// Points the toolkit layer at `fake`, sized like the test window.
void useTestToolkit(ToolkitFake& fake);

// Fixture: the toolkit fake sized like the test window, and nothing else.
class ModelTest : public ::testing::Test {
protected:
    ToolkitFake fake;

    void SetUp() override { useTestToolkit(fake); }
    void TearDown() override { theToolkitFake = nullptr; }
};

// ---- camera poses ---------------------------------------------------------

// Every component of the pose within `tolerance`; 0 asks for exact equality.
::testing::AssertionResult poseNear(const CameraPose& actual, const CameraPose& expected,
                                    float tolerance);

// ---- worlds ---------------------------------------------------------------

// Frees a World as the program never does (its long-lived objects are not
// released by design), so that each test leaves nothing behind for the next
// or for the sanitizer run: every scene object it lists or `alsoMade` names,
// once, with its marker list and the document texture the start objects
// share; the records it owns or made (bookmarks, cursors, rectangles,
// menus); and the World itself.
void releaseWorld(World* world, const std::vector<SceneObject*>& alsoMade = {});

// A size-3 cube seen by `camera`, remembered in `made` so it is freed.
SceneObject* makeTestCube(float x, float y, float z, Camera* camera,
                          std::vector<SceneObject*>& made);

// Fixture: `Base` (ModelTest, or GlTest for a real window) with a World seen
// by a camera at the start-up pose, built after the base is set up and
// released before it is torn down.
template <typename Base> class WorldFixture : public Base {
protected:
    // start-up pose; field of view and steer rate as the constructor sets them
    Camera camera{cameraStartPose};
    World* world = nullptr;
    std::vector<SceneObject*> made;  // freed with the world, listed or not

    void SetUp() override {
        Base::SetUp();
        world = new World(&camera);
    }
    void TearDown() override {
        releaseWorld(world, made);
        world = nullptr;
        made.clear();
        Base::TearDown();
    }

    // Empties the object list of the thousand start objects.
    void removeStartObjects() {
        made.insert(made.end(), world->objects.begin(), world->objects.end());
        world->objects.clear();
    }
    // A size-3 cube seen by `camera`, not listed.
    SceneObject* makeCube(float x, float y, float z) {
        return makeTestCube(x, y, z, &camera, made);
    }
    // A cube as makeCube makes it, appended to the object list.
    SceneObject* addCube(float x, float y, float z) {
        SceneObject* cube = makeCube(x, y, z);
        world->addObject(cube);
        return cube;
    }
};

// The world fixture without a window: the World's GL calls are no-ops.
using WorldModelTest = WorldFixture<ModelTest>;
