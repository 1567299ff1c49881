// World construction and the scene object constructors with their marker
// lists. The object list operations are tested without a window
// (world_model_test.cpp).
#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "tests/GlTest.h"
#include "world/World.h"

TEST_F(WorldTest, ConstructionLaysOutTheThousandObjects) {
    ASSERT_EQ(world->objects.size(), 1000u);
    // height 10 + 2 sin(index), the sine of the index in radians
    const struct {
        int index;
        float x, y, z;
    } cases[] = {
        {0, 0, 10, 0},           {1, 8, 11.682942f, 0},      {10, 80, 8.911958f, 5},
        {100, 0, 8.987269f, 50}, {999, 792, 9.947078f, 495},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const SceneObject* o = world->objects[c.index];
        EXPECT_EQ(o->x, c.x);
        EXPECT_FLOAT_EQ(o->y, c.y);
        EXPECT_EQ(o->z, c.z);
    }
    for (const SceneObject* o : world->objects) {
        EXPECT_EQ(o->shape, ObjectShape::TexturedSquare);
        EXPECT_EQ(o->camera, &camera);
        EXPECT_EQ(o->baseRed, 0.99f);
        EXPECT_EQ(o->baseGreen, 0.99f);
        EXPECT_EQ(o->baseBlue, 0.99f);
        EXPECT_EQ(o->red, 0.99f);
        EXPECT_EQ(o->green, 0.99f);
        EXPECT_EQ(o->blue, 0.99f);
    }
    // They share the one document texture (0 here only if doc.raw is absent).
    EXPECT_EQ(world->objects[0]->texture, world->objects[999]->texture);
}

TEST_F(WorldTest, ConstructionStartsEverythingElseEmpty) {
    EXPECT_EQ(world->camera, &camera);
    EXPECT_EQ(world->messageLines.size(), 10u);
    for (const std::string& line : world->messageLines)
        EXPECT_EQ(line, "");
    ASSERT_EQ(world->bookmarks.size(), 10u);
    for (const Bookmark* b : world->bookmarks)
        EXPECT_FALSE(b->isSet);
    EXPECT_TRUE(world->pickedObjects.empty());
    EXPECT_TRUE(world->menus.empty());
    EXPECT_TRUE(world->cursors.empty());
    EXPECT_TRUE(world->selectionRects.empty());
    EXPECT_FALSE(world->pickRequested || world->pickRubberBand || world->flightActive ||
                 world->texturesEnabled || world->groundLit);
    EXPECT_EQ(world->groundGridX, 15);
    EXPECT_EQ(world->groundGridZ, 15);
    EXPECT_EQ(world->groundTileSize, 12000.0f);
    EXPECT_EQ(world->groundSnapStep, 300.0f);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(WorldTest, SceneObjectConstructorsAndMarkerLists) {
    SceneObject cube(0, 3, 0);
    EXPECT_EQ(cube.size, 3.0f);
    EXPECT_EQ(cube.shape, ObjectShape::Cube);
    EXPECT_EQ(cube.camera, nullptr);
    EXPECT_EQ(cube.baseRed, 0.6588f);
    EXPECT_EQ(cube.baseGreen, 0.9f);
    EXPECT_EQ(cube.baseBlue, 0.113f);
    EXPECT_EQ(cube.red, cube.baseRed);
    EXPECT_EQ(cube.green, cube.baseGreen);
    EXPECT_EQ(cube.blue, cube.baseBlue);
    EXPECT_EQ(cube.dragStartX, 0.0);
    EXPECT_FALSE(cube.movePending || cube.grabPending || cube.moveRelative || cube.dragged);

    SceneObject square(5, 6, 7, &camera, 42);
    EXPECT_EQ(square.shape, ObjectShape::TexturedSquare);
    EXPECT_EQ(square.texture, 42u);
    EXPECT_EQ(square.camera, &camera);
    EXPECT_EQ(square.dragStartX, 5.0);
    EXPECT_EQ(square.dragStartZ, 7.0);

    EXPECT_NE(cube.markerList, 0u);
    EXPECT_NE(cube.markerList, square.markerList);
    EXPECT_TRUE(glIsList(cube.markerList));
    EXPECT_TRUE(glIsList(square.markerList));
}

TEST_F(WorldTest, MarkerListIsADarkCentreFadingToTheCorners) {
    // Draw one marker list flat-on from above into a cleared white buffer.
    SceneObject object(0, 3, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.5, 1.5, -1.5, 1.5, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);  // look down the y axis: x right, -z up
    glDisable(GL_DEPTH_TEST);
    glCallList(object.markerList);
    glEnable(GL_DEPTH_TEST);
    // Window centre is the object's foot: half black over white.
    Rgba centre = pixel(testWindowWidth / 2 + 2, testWindowHeight / 2 + 2);
    EXPECT_NEAR(centre[0], 128, 8);
    // Toward the corner (1, 0, 0) it fades to white.
    Rgba nearCorner = pixel(testWindowWidth / 2 + 250, testWindowHeight / 2 + 5);
    EXPECT_GT(nearCorner[0], 230);
    // The other quadrants are empty.
    EXPECT_TRUE(colourNear(pixel(testWindowWidth / 2 - 40, testWindowHeight / 2 - 40),
                           {255, 255, 255, 255}, 0));
    loadPerspective();
}
