// Input controller test support shared by the tests without a window and
// those through the real frame: modifier masks, overlay and colour checks,
// and the fixture that puts a controller on the fixture's world and camera.
#pragma once

#include "camera/Camera.h"
#include "input/InputController.h"
#include "objects/SceneObject.h"
#include "overlay/Overlay.h"
#include "world/World.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline constexpr int shift = GLUT_ACTIVE_SHIFT;
inline constexpr int ctrl = GLUT_ACTIVE_CTRL;
inline constexpr int alt = GLUT_ACTIVE_ALT;

inline const SelectionRect* findRect(World& world, const std::string& name) {
    for (const SelectionRect* rect : world.selectionRects)
        if (rect->name == name)
            return rect;
    return nullptr;
}

inline const OverlayCursor* findCursor(World& world, const std::string& name) {
    for (const OverlayCursor* cursor : world.cursors)
        if (cursor->name == name)
            return cursor;
    return nullptr;
}

inline void expectColour(const SceneObject* o, float red, float green, float blue) {
    EXPECT_EQ(o->red, red);
    EXPECT_EQ(o->green, green);
    EXPECT_EQ(o->blue, blue);
}

inline void expectBaseColour(const SceneObject* o) {
    expectColour(o, o->baseRed, o->baseGreen, o->baseBlue);
}

// Fixture: `WorldBase` (WorldModelTest or WorldTest) emptied of its start
// objects, with an input controller on its world and camera.
template <typename WorldBase> class InputFixture : public WorldBase {
protected:
    ViewContext view{};
    std::unique_ptr<InputController> input;

    void SetUp() override {
        WorldBase::SetUp();
        this->removeStartObjects();  // the tests add the few objects they need
        view = {this->world, &this->camera};
        input = std::make_unique<InputController>(&view);
    }

    // Selects through the pick queue, as a served pick leaves it.
    void selectByPick(const std::vector<SceneObject*>& hits) {
        for (SceneObject* hit : hits)
            this->world->pickedObjects.push_back(hit);
        this->world->pickRequested = false;
        input->awaitingPick = true;
        input->tick();
    }

    void click(int button, int x, int y) {
        input->onMouseButton(button, GLUT_DOWN, x, y);
        input->onMouseButton(button, GLUT_UP, x, y);
    }
};
