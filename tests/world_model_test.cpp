// World: the object list operations, with no window.
#include "objects/SceneObject.h"
#include "tests/ModelTest.h"
#include "world/World.h"

#include <deque>
#include <vector>

using WorldTest = WorldModelTest;

TEST_F(WorldTest, RemoveObjectUnlinksTheFirstOccurrenceOnly) {
    removeStartObjects();
    // On an empty list even a null pointer is simply not found.
    EXPECT_FALSE(world->removeObject(nullptr));  // empty list
    SceneObject* a = makeCube(0, 3, 0);
    SceneObject* b = makeCube(1, 3, 0);
    SceneObject* c = makeCube(2, 3, 0);
    SceneObject* absent = makeCube(3, 3, 0);
    // a goes in twice, so the list starts as a, b, a, c.
    for (SceneObject* o : {a, b, a, c})
        world->addObject(o);
    EXPECT_TRUE(world->removeObject(a));
    EXPECT_EQ(world->objects, (std::deque<SceneObject*>{b, a, c}));
    // A miss returns false and leaves the order untouched.
    EXPECT_FALSE(world->removeObject(absent));
    EXPECT_EQ(world->objects, (std::deque<SceneObject*>{b, a, c}));
    // Finds the second a, which the first removal left in place.
    EXPECT_TRUE(world->removeObject(a));
    EXPECT_TRUE(world->removeObject(c));
    EXPECT_EQ(world->objects, (std::deque<SceneObject*>{b}));
}

// Each victim entry uses up one occurrence. For {b, a, d}, removing b leaves a, a, c, d, a, b,
// then a leaves a, c, d, a, b, and d leaves a, c, a, b.
TEST_F(WorldTest, RemoveObjectsTakesTheFirstOccurrenceForEachListedEntry) {
    removeStartObjects();
    SceneObject* a = makeCube(0, 3, 0);
    SceneObject* b = makeCube(1, 3, 0);
    SceneObject* c = makeCube(2, 3, 0);
    SceneObject* d = makeCube(3, 3, 0);
    SceneObject* absent = makeCube(4, 3, 0);
    // Holds a three times, b twice, c and d once; a fourth a among the victims therefore matches
    // nothing.
    const std::deque<SceneObject*> start{a, b, a, c, d, a, b};
    const struct {
        const char* what;
        std::vector<SceneObject*> victims;
        std::deque<SceneObject*> left;
    } cases[] = {
        {"none", {}, start},
        {"the first of three", {a}, {b, a, c, d, a, b}},
        {"the first two of three", {a, a}, {b, c, d, a, b}},
        {"three objects out of order", {b, a, d}, {a, c, a, b}},
        {"an absent one is passed over", {absent, c}, {a, b, a, d, a, b}},
        {"one more than there are", {a, a, a, a}, {b, c, d, b}},
        {"each object once, backwards", {d, c, b, a}, {a, a, b}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The same pointers return for every row, so removal must unlink the objects without
        // deleting them.
        world->objects = start;
        world->removeObjects(row.victims);
        EXPECT_EQ(world->objects, row.left);
    }
}
