// Radial menus: construction, the ring layout with crowding and screen
// fitting, and the registry, with no window: the layout reads only the
// window and screen sizes, from the toolkit fake.
#include "menus/RadialMenu.h"
#include "tests/MenuTestSupport.h"
#include "tests/ModelTest.h"
#include "world/World.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Menu = MenuFixture<WorldModelTest>;

// Plain floats, so a test can list expected positions as whole pixels and compare them exactly.
struct Offset {
    float x, y;
};

// Keeps the order of `items`, so index i is the i-th place on the ring. The centre item is not in
// that list and never shows up here.
std::vector<Offset> offsetsOf(const RadialMenu& menu) {
    std::vector<Offset> offsets;
    for (const MenuItem* item : menu.items)
        offsets.push_back({item->offsetX, item->offsetY});
    return offsets;
}

// Everything a layout writes, to compare before and after a refused add.
struct Layout {
    // The items are kept as bare pointers and compared by address: a different item with the same
    // label and place still counts as a change. The snapshot owns nothing.
    float ringRadius, shiftX, shiftY;
    std::vector<const MenuItem*> items;
    std::vector<float> fields;

    explicit Layout(const RadialMenu& menu)
        : ringRadius(menu.ringRadius), shiftX(menu.shiftX), shiftY(menu.shiftY) {
        for (const MenuItem* item : menu.items) {
            items.push_back(item);
            // Three values per item in one flat list. Equal item lists guarantee that both lists
            // line up.
            fields.insert(fields.end(), {item->offsetX, item->offsetY, item->discRadius});
        }
    }
    // Exact float comparison on purpose: a refused add must leave the very same values, not merely
    // close ones.
    bool operator==(const Layout& o) const {
        return ringRadius == o.ringRadius && shiftX == o.shiftX && shiftY == o.shiftY &&
               items == o.items && fields == o.fields;
    }
};

}  // namespace

TEST_F(Menu, ConstructionFlipsTheCentreAndSetsTheDefaults) {
    // Set before the menu is built, because the constructor flips y against the window height: 768
    // - 100 = 668.
    fake.windowHeight = 768;
    MenuItem* centre = new MenuItem("centre");
    RadialMenu menu("test", 500, 100, centre);
    EXPECT_EQ(menu.getTitle(), "test");
    EXPECT_EQ(menu.centreX, 500.0f);
    EXPECT_EQ(menu.centreY, 668.0f);
    EXPECT_EQ(menu.shiftX, 0.0f);
    EXPECT_EQ(menu.shiftY, 0.0f);
    // The radius of a menu without items; the first item added takes it to 230.
    EXPECT_EQ(menu.ringRadius, 80.0f);
    EXPECT_EQ(menu.centreItem, centre);  // owned: the destructor frees it
    EXPECT_TRUE(menu.items.empty());

    MenuItem item("label");
    EXPECT_EQ(item.getLabel(), "label");
    EXPECT_EQ(item.red, 0.6f);
    EXPECT_EQ(item.green, 0.7f);
    EXPECT_EQ(item.blue, 0.6f);
    EXPECT_EQ(item.alpha, 0.5f);
}

// One menu grows from one item to ten, so each add has to lay out the earlier items again: the
// first disc starts at 150 and ends at 82.
TEST_F(Menu, LayoutDependsOnlyOnTheItemCount) {
    fake.screenWidth = fake.screenHeight = 100000;  // no shifting in the way
    struct Row {
        int count;
        float ringRadius, discRadius;
    };
    // Five discs of 150 with 20 between neighbours: centres 320 apart, on a
    // ring of 320 / (2 sin 36 degrees).
    const Row table[] = {
        {1, 230, 150}, {2, 230, 150}, {3, 230, 150}, {4, 230, 150}, {5, 272.20825f, 150},
        {6, 300, 139}, {7, 300, 119}, {8, 300, 104}, {9, 300, 92},  {10, 300, 82},
    };
    auto menu = menuWith(0, 50000, 50000);
    for (const Row& row : table) {
        SCOPED_TRACE(row.count);
        // The count serves as the label, which keeps the labels distinct; a repeated one would be
        // refused.
        ASSERT_TRUE(menu->addItem(new MenuItem(std::to_string(row.count))));
        EXPECT_FLOAT_EQ(menu->ringRadius, row.ringRadius);
        for (const MenuItem* item : menu->items)
            EXPECT_EQ(item->discRadius, row.discRadius);
        EXPECT_EQ(menu->items[0]->offsetX, 0.0f);
        // The ring radius itself keeps its fraction, the offset does not: 272.208 puts the top
        // disc at 272.
        EXPECT_EQ(menu->items[0]->offsetY, std::trunc(row.ringRadius));
    }
}

// Offsets are measured from the menu centre with y upwards: x follows the sine of the angle from
// the top, y the cosine.
TEST_F(Menu, ItemsGoClockwiseFromTheTopInWholePixels) {
    struct Case {
        int count;
        std::vector<Offset> expected;
    };
    // Fractions are cut towards zero, not rounded down: the third of seven sits at 102.9 degrees,
    // where y is -66.8 and becomes -66. The same cut removes the tiny remainder the sine leaves at
    // 180 degrees.
    const Case cases[] = {
        {1, {{0, 230}}},
        {2, {{0, 230}, {0, -230}}},
        {4, {{0, 230}, {230, 0}, {0, -230}, {-230, 0}}},
        {7,
         {{0, 300}, {234, 187}, {292, -66}, {130, -270}, {-130, -270}, {-292, -66}, {-234, 187}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto menu = menuWith(c.count, 400, 300);
        const std::vector<Offset> got = offsetsOf(*menu);
        // Must stop the test on a mismatch, as the loop indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.expected[i].x) << "item " << i;
            EXPECT_EQ(got[i].y, c.expected[i].y) << "item " << i;
        }
    }
}

TEST_F(Menu, RefusedItemsLeaveTheMenuAsItWas) {
    auto full = menuWith(10, 100, 100);
    const Layout before(*full);
    EXPECT_FALSE(full->addItem(new MenuItem("eleven")));
    EXPECT_TRUE(Layout(*full) == before);

    auto menu = menuWith(0, 100, 100);
    EXPECT_TRUE(menu->addItem(new MenuItem("asdf")));
    EXPECT_TRUE(menu->addItem(new MenuItem("ASDF")));  // case differs: a new label
    // A fresh snapshot, taken after both accepted adds, since each of them changes the item list.
    const Layout two(*menu);
    // Repeats the first label, not the latest, so comparing with the last item alone would not be
    // enough.
    EXPECT_FALSE(menu->addItem(new MenuItem("asdf")));
    EXPECT_TRUE(Layout(*menu) == two);
}

TEST_F(Menu, LayoutLeavesTheCentreItemAlone) {
    MenuItem* centre = new MenuItem("centre");
    // Values no ring layout here would give, so any write to the centre item shows.
    centre->offsetX = 1.0f;
    centre->offsetY = 2.0f;
    centre->discRadius = 40.0f;
    RadialMenu menu("test", 400, 300, centre);
    // Seven items are enough to make the ring discs shrink, yet the centre disc keeps its 40.
    for (int i = 0; i < 7; ++i)
        menu.addItem(new MenuItem(std::to_string(i)));
    EXPECT_EQ(centre->offsetX, 1.0f);
    EXPECT_EQ(centre->offsetY, 2.0f);
    EXPECT_EQ(centre->discRadius, 40.0f);
}

TEST_F(Menu, FitToScreenShiftsTheDiscsOntoTheScreen) {
    struct Case {
        const char* what;
        int screenWidth, screenHeight, x, y, count;
        float shiftX, shiftY;
    };
    // With four items the discs reach 230 + 150 = 380 from the centre. In the first case x runs
    // from 100 - 380 = -280, and y, flipped to 400, up to 780, 12 above the screen. In the last
    // case x spans -130 to 630 on a width of 500: the right edge decides, so the shift is -130
    // although the left edge moves further out.
    const Case cases[] = {
        {"left edge at -280, top edge at 780", 1024, 768, 100, 368, 4, 280, -12},
        {"centred and fitting", 1024, 768, 512, 384, 4, 0, 0},
        {"right and bottom edges", 1024, 768, 950, 700, 4, -306, 312},
        {"wider and taller than the screen: right and top win", 500, 400, 250, 200, 4, -130, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.screenWidth = c.screenWidth;
        fake.screenHeight = c.screenHeight;
        // Equal to the screen height, so that flipping y and fitting the top edge work from the
        // same height.
        fake.windowHeight = c.screenHeight;
        auto menu = menuWith(c.count, c.x, c.y);
        EXPECT_EQ(menu->shiftX, c.shiftX);
        EXPECT_EQ(menu->shiftY, c.shiftY);
    }
}

TEST_F(Menu, DemoMenuHoldsTheSevenItemsInOrder) {
    fake.windowHeight = 768;
    std::unique_ptr<RadialMenu> menu(buildDemoMenu(500, 100));
    EXPECT_EQ(menu->getTitle(), "test");
    EXPECT_EQ(menu->centreX, 500.0f);
    EXPECT_EQ(menu->centreY, 668.0f);
    EXPECT_EQ(menu->centreItem, nullptr);
    ASSERT_EQ(menu->items.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(menu->items[i]->getLabel(), demoLabels[i]);
        // The same disc and ring radius as the row for seven items in the layout table.
        EXPECT_EQ(menu->items[i]->discRadius, 119.0f);
    }
    EXPECT_EQ(menu->ringRadius, 300.0f);
}

TEST_F(Menu, RegistryRefusesATakenTitle) {
    RadialMenu* first = buildDemoMenu(400, 300);
    world->addMenu(first);
    world->addMenu(buildDemoMenu(10, 10));  // refused and destroyed
    ASSERT_EQ(world->menus.size(), 1u);
    // The address and the centre at 400 both show that the earlier menu stays and is not replaced
    // by the newcomer at 10.
    EXPECT_EQ(world->menus[0], first);
    EXPECT_EQ(first->centreX, 400.0f);

    world->addMenu(new RadialMenu("Test", 0, 0, nullptr));  // case differs: accepted
    EXPECT_EQ(world->menus.size(), 2u);
}

TEST_F(Menu, RemoveMenuTakesTheFirstMatchAndKeepsTheOrder) {
    // An empty registry answers false.
    EXPECT_FALSE(world->removeMenu("test"));
    RadialMenu* a = new RadialMenu("a", 0, 0, nullptr);
    RadialMenu* b = new RadialMenu("b", 0, 0, nullptr);
    RadialMenu* c = new RadialMenu("c", 0, 0, nullptr);
    for (RadialMenu* menu : {a, b, c})
        world->addMenu(menu);
    // Titles match by exact case, for removal as for adding.
    EXPECT_FALSE(world->removeMenu("A"));
    EXPECT_TRUE(world->removeMenu("a"));
    ASSERT_EQ(world->menus.size(), 2u);
    EXPECT_EQ(world->menus[0], b);
    EXPECT_EQ(world->menus[1], c);
    EXPECT_FALSE(world->removeMenu("a"));

    // Appended behind b and c; removing it again leaves just those two.
    world->addMenu(buildDemoMenu(400, 300));
    EXPECT_TRUE(world->removeMenu("test"));
    EXPECT_FALSE(world->removeMenu("test"));
    EXPECT_EQ(world->menus.size(), 2u);
}
