// Ownership of the 2D layer's records, leak-checked: this program loads no GL
// driver (GL calls are no-ops without a context), so the sanitizer build's
// leak checker sees every record that a refusal or a removal fails to free.
#include "menus/RadialMenu.h"
#include "overlay/Overlay.h"
#include "tests/ModelTest.h"
#include "world/World.h"

#include <gtest/gtest.h>

// Scene objects and bookmarks are never released by design: the process ends
// without a shutdown sequence.
extern "C" const char* __lsan_default_suppressions() { return "leak:World::World\n"; }

namespace {

using Ownership = ModelTest;

RadialMenu* menuWithItems(const char* title, int items) {
    auto* menu = new RadialMenu(title, 100, 100, new MenuItem("centre"));
    for (int i = 0; i < items; ++i)
        menu->addItem(new MenuItem("item " + std::to_string(i)));
    return menu;
}

}  // namespace

TEST_F(Ownership, RefusedAndRemovedMenusAreDestroyedWithTheirItems) {
    World world(nullptr);
    world.addMenu(menuWithItems("test", 3));
    world.addMenu(menuWithItems("test", 5));  // refused: destroyed at once
    ASSERT_EQ(world.menus.size(), 1u);
    EXPECT_EQ(world.menus.front()->items.size(), 3u);
    world.addMenu(buildDemoMenu(10, 10));  // also titled "test": refused
    EXPECT_EQ(world.menus.size(), 1u);
    EXPECT_TRUE(world.removeMenu("test"));
    EXPECT_FALSE(world.removeMenu("test"));
    EXPECT_TRUE(world.menus.empty());
}

TEST_F(Ownership, RefusedItemsAreDestroyed) {
    RadialMenu menu("full", 0, 0, nullptr);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(menu.addItem(new MenuItem("item " + std::to_string(i))));
    EXPECT_FALSE(menu.addItem(new MenuItem("eleventh")));
    RadialMenu other("other", 0, 0, nullptr);
    ASSERT_TRUE(other.addItem(new MenuItem("same")));
    EXPECT_FALSE(other.addItem(new MenuItem("same")));
    EXPECT_EQ(other.items.size(), 1u);
}

TEST_F(Ownership, RemovedRectanglesAreDestroyed) {
    World world(nullptr);
    world.setSelectionRect(0, 0, 10, 10, 0, 0, 0, 0.2f, "a");
    world.setSelectionRect(0, 0, 10, 10, 0, 0, 0, 0.2f, "select");
    world.setSelectionRect(5, 5, 20, 20, 0, 0, 0, 0.2f, "select");  // updated, not added
    EXPECT_EQ(world.selectionRects.size(), 2u);
    EXPECT_TRUE(world.removeSelectionRect("select"));
    EXPECT_TRUE(world.removeSelectionRect("a"));
    EXPECT_FALSE(world.removeSelectionRect("a"));
    EXPECT_TRUE(world.selectionRects.empty());
}
