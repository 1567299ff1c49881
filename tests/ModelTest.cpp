// Test support without GL: the pose comparison, the world release and the cube
// maker declared in ModelTest.h.
#include "tests/ModelTest.h"

#include "menus/RadialMenu.h"
#include "objects/SceneObject.h"
#include "overlay/Overlay.h"

#include <GL/gl.h>

#include <cmath>
#include <set>
#include <unordered_set>

// Keeps the address of `fake`, not a copy, so the record must outlive every toolkit call made
// through it; ModelTest clears the pointer again in TearDown.
void useTestToolkit(ToolkitFake& fake) {
    fake.windowWidth = fake.screenWidth = testWindowWidth;
    fake.windowHeight = fake.screenHeight = testWindowHeight;
    theToolkitFake = &fake;
}

::testing::AssertionResult poseNear(const CameraPose& a, const CameraPose& e, float tolerance) {
    const float av[5] = {a.x, a.y, a.z, a.yaw, a.pitch};
    const float ev[5] = {e.x, e.y, e.z, e.yaw, e.pitch};
    // Yaw and pitch are compared as plain numbers, without wrapping: yaws of 359 and -1 count as
    // 360 apart.
    for (int i = 0; i < 5; ++i)
        if (!(std::fabs(av[i] - ev[i]) <= tolerance))  // a NaN fails too
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.yaw << ", " << a.pitch
                   << ") is not within " << tolerance << " of (" << e.x << ", " << e.y << ", "
                   << e.z << ", " << e.yaw << ", " << e.pitch << ")";
    return ::testing::AssertionSuccess();
}

// Without a context the GL deletions do nothing, which is all a model test
// needs: it made no lists or textures.
void releaseWorld(World* world, const std::vector<SceneObject*>& alsoMade) {
    // A cube from addCube stands both in the world's list and in `alsoMade`; the set keeps one
    // entry for it, so it is deleted once.
    std::unordered_set<SceneObject*> objects(world->objects.begin(), world->objects.end());
    objects.insert(alsoMade.begin(), alsoMade.end());
    // Squares can share one texture name, so the names are gathered here and each is deleted once,
    // after the loop.
    std::set<GLuint> documentTextures;
    for (SceneObject* object : objects) {
        // Shape, texture and marker list are read before the delete below ends the object's life.
        if (object->shape == ObjectShape::TexturedSquare && object->texture != 0)
            documentTextures.insert(object->texture);
        glDeleteLists(object->markerList, 1);
        delete object;
    }
    for (GLuint texture : documentTextures)
        glDeleteTextures(1, &texture);
    for (Bookmark* bookmark : world->bookmarks)
        delete bookmark;
    for (OverlayCursor* cursor : world->cursors)
        delete cursor;
    for (SelectionRect* rect : world->selectionRects)
        delete rect;
    for (RadialMenu* menu : world->menus)
        delete menu;
    // Last, because the loops above still read the world's lists.
    delete world;
}

SceneObject* makeTestCube(float x, float y, float z, Camera* camera,
                          std::vector<SceneObject*>& made) {
    SceneObject* cube = new SceneObject(x, y, z);
    cube->camera = camera;
    // Only `made` records the cube; a caller that wants it in the world adds it itself, as addCube
    // does.
    made.push_back(cube);
    return cube;
}
