// Radial menus: construction, the ring layout with crowding and screen
// fitting, the registry, label fitting and the drawing read back from the
// real window.
#include "menus/RadialMenu.h"
#include "overlay/Overlay.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class Menu : public WorldTest {
protected:
    // A menu with items "0", "1", ... at toolkit position (x, y).
    std::unique_ptr<RadialMenu> menuWith(int count, int x, int y) {
        auto menu = std::make_unique<RadialMenu>("menu", x, y, nullptr);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(menu->addItem(new MenuItem(std::to_string(i))));
        return menu;
    }
};

struct Offset {
    float x, y;
};

std::vector<Offset> offsetsOf(const RadialMenu& menu) {
    std::vector<Offset> offsets;
    for (const MenuItem* item : menu.items)
        offsets.push_back({item->offsetX, item->offsetY});
    return offsets;
}

// Everything a layout writes, to compare before and after a refused add.
struct Layout {
    float ringRadius, shiftX, shiftY;
    std::vector<const MenuItem*> items;
    std::vector<float> fields;

    explicit Layout(const RadialMenu& menu)
        : ringRadius(menu.ringRadius), shiftX(menu.shiftX), shiftY(menu.shiftY) {
        for (const MenuItem* item : menu.items) {
            items.push_back(item);
            fields.insert(fields.end(), {item->offsetX, item->offsetY, item->discRadius});
        }
    }
    bool operator==(const Layout& o) const {
        return ringRadius == o.ringRadius && shiftX == o.shiftX && shiftY == o.shiftY &&
               items == o.items && fields == o.fields;
    }
};

int bitmapLength(const std::string& text) {
    return glutBitmapLength(GLUT_BITMAP_TIMES_ROMAN_24,
                            reinterpret_cast<const unsigned char*>(text.c_str()));
}

// The fitting exactly as described: drop characters from the end while the
// text is at least as wide as the disc's diameter.
std::size_t fittedByDropping(const std::string& label, float discRadius) {
    std::string text = label;
    int width = bitmapLength(text);
    std::size_t k = 1;
    while (width >= 2 * discRadius && !text.empty()) {
        text = label.substr(0, label.size() - k);
        width = bitmapLength(text);
        ++k;
    }
    return text.size();
}

const char* const demoLabels[] = {
    "Once upon a time...",
    "In a forest far far away...",
    "This is a very long sentence that should go out of the circle",
    "asdf",
    "qorv",
    "Move?",
    "Hg - Mercury",
};
const std::string longLabel = demoLabels[2];

}  // namespace

// ---- model -----------------------------------------------------------------

TEST_F(Menu, ConstructionFlipsTheCentreAndSetsTheDefaults) {
    fake.windowHeight = 768;
    MenuItem* centre = new MenuItem("centre");
    RadialMenu menu("test", 500, 100, centre);
    EXPECT_EQ(menu.getTitle(), "test");
    EXPECT_EQ(menu.centreX, 500.0f);
    EXPECT_EQ(menu.centreY, 668.0f);
    EXPECT_EQ(menu.shiftX, 0.0f);
    EXPECT_EQ(menu.shiftY, 0.0f);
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
        ASSERT_TRUE(menu->addItem(new MenuItem(std::to_string(row.count))));
        EXPECT_FLOAT_EQ(menu->ringRadius, row.ringRadius);
        for (const MenuItem* item : menu->items)
            EXPECT_EQ(item->discRadius, row.discRadius);
        EXPECT_EQ(menu->items[0]->offsetX, 0.0f);
        EXPECT_EQ(menu->items[0]->offsetY, std::trunc(row.ringRadius));
    }
}

TEST_F(Menu, ItemsGoClockwiseFromTheTopInWholePixels) {
    struct Case {
        int count;
        std::vector<Offset> expected;
    };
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
    const Layout two(*menu);
    EXPECT_FALSE(menu->addItem(new MenuItem("asdf")));
    EXPECT_TRUE(Layout(*menu) == two);
}

TEST_F(Menu, LayoutLeavesTheCentreItemAlone) {
    MenuItem* centre = new MenuItem("centre");
    centre->offsetX = 1.0f;
    centre->offsetY = 2.0f;
    centre->discRadius = 40.0f;
    RadialMenu menu("test", 400, 300, centre);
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
        EXPECT_EQ(menu->items[i]->discRadius, 119.0f);
    }
    EXPECT_EQ(menu->ringRadius, 300.0f);
}

TEST_F(Menu, RegistryRefusesATakenTitle) {
    RadialMenu* first = buildDemoMenu(400, 300);
    world->addMenu(first);
    world->addMenu(buildDemoMenu(10, 10));  // refused and destroyed
    ASSERT_EQ(world->menus.size(), 1u);
    EXPECT_EQ(world->menus[0], first);
    EXPECT_EQ(first->centreX, 400.0f);

    world->addMenu(new RadialMenu("Test", 0, 0, nullptr));  // case differs: accepted
    EXPECT_EQ(world->menus.size(), 2u);
}

TEST_F(Menu, RemoveMenuTakesTheFirstMatchAndKeepsTheOrder) {
    EXPECT_FALSE(world->removeMenu("test"));
    RadialMenu* a = new RadialMenu("a", 0, 0, nullptr);
    RadialMenu* b = new RadialMenu("b", 0, 0, nullptr);
    RadialMenu* c = new RadialMenu("c", 0, 0, nullptr);
    for (RadialMenu* menu : {a, b, c})
        world->addMenu(menu);
    EXPECT_FALSE(world->removeMenu("A"));
    EXPECT_TRUE(world->removeMenu("a"));
    ASSERT_EQ(world->menus.size(), 2u);
    EXPECT_EQ(world->menus[0], b);
    EXPECT_EQ(world->menus[1], c);
    EXPECT_FALSE(world->removeMenu("a"));

    world->addMenu(buildDemoMenu(400, 300));
    EXPECT_TRUE(world->removeMenu("test"));
    EXPECT_FALSE(world->removeMenu("test"));
    EXPECT_EQ(world->menus.size(), 2u);
}

// ---- label fitting ---------------------------------------------------------

TEST_F(Menu, PrefixWidthEqualsTheToolkitsStringLength) {
    std::vector<std::string> labels(std::begin(demoLabels), std::end(demoLabels));
    labels.push_back("two\nlines, the second longer");
    labels.push_back("accents \xe9\xe8\xfc and \xff");
    labels.push_back("");
    for (const std::string& label : labels) {
        for (std::size_t n = 0; n <= label.size(); ++n)
            ASSERT_EQ(labelPrefixWidth(label, n), bitmapLength(label.substr(0, n)))
                << '"' << label << "\" prefix " << n;
    }
}

TEST_F(Menu, FittingKeepsTheLongestBeginningNarrowerThanTheDisc) {
    std::vector<std::string> labels(std::begin(demoLabels), std::end(demoLabels));
    labels.push_back("two\nlines, the second longer");
    labels.push_back("");
    for (const std::string& label : labels) {
        for (float radius = -5.0f; radius <= 200.0f; radius += 0.5f)
            ASSERT_EQ(fittedLength(label, radius), fittedByDropping(label, radius))
                << '"' << label << "\" radius " << radius;
    }
}

TEST_F(Menu, FittingCases) {
    const int asdf = bitmapLength("asdf");
    struct Case {
        const char* what;
        std::string label;
        float radius;
        std::size_t expected;
    };
    const Case cases[] = {
        {"narrower than the disc: whole", "asdf", 119.0f, 4},
        {"exactly the diameter: loses its last character", "asdf", asdf / 2.0f, 3},
        {"empty: nothing", "", 119.0f, 0},
        {"negative radius: nothing", "asdf", -10.0f, 0},
        {"a NUL ends the label", std::string("ab\0cd", 5), 119.0f, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedLength(c.label, c.radius), c.expected) << c.what;

    // the demo's long label on its 119-pixel discs
    const std::size_t cut = fittedLength(longLabel, 119.0f);
    ASSERT_LT(cut, longLabel.size());
    EXPECT_LT(bitmapLength(longLabel.substr(0, cut)), 238);
    EXPECT_GE(bitmapLength(longLabel.substr(0, cut + 1)), 238);
}

// ---- drawing ---------------------------------------------------------------

TEST_F(Menu, LabelIsCentredWithItsBaselineThroughTheItemCentre) {
    MenuItem item("asdf");
    item.discRadius = 119.0f;
    item.offsetX = 30.0f;
    item.offsetY = -20.0f;
    item.drawLabel(370.0f, 320.0f);  // item centre at (400, 300)
    const PixelBox box = blackBox(BackBuffer());
    ASSERT_FALSE(box.empty());
    const int width = bitmapLength("asdf");
    EXPECT_EQ(box.minY, 300);  // no descenders in "asdf"
    EXPECT_LE(box.maxY, 300 + 24);
    EXPECT_GE(box.minX, 400 - width / 2 - 1);
    EXPECT_LE(box.maxX, 400 - width / 2 + width);
    EXPECT_NEAR((box.minX + box.maxX) / 2.0, 400.0, 3.0);
}

TEST_F(Menu, LongLabelIsDrawnCutInsideItsDisc) {
    MenuItem item(longLabel);
    item.discRadius = 119.0f;
    item.drawLabel(400.0f, 300.0f);
    const PixelBox box = blackBox(BackBuffer());
    ASSERT_FALSE(box.empty());
    EXPECT_GT(box.maxX - box.minX, 150);  // most of the disc is used
    EXPECT_GE(box.minX, 400 - 119);
    EXPECT_LE(box.maxX, 400 + 119);
}

TEST_F(Menu, EmptyLabelDrawsNothing) {
    MenuItem item("");
    item.discRadius = 119.0f;
    item.drawLabel(400.0f, 300.0f);
    EXPECT_TRUE(blackBox(BackBuffer()).empty());
}

TEST_F(Menu, DiscsSitAtTheirOffsetsFromTheShiftedCentre) {
    // two items at (0, 230) and (0, -230) with radius 150 on an 800 x 600
    // screen: the top edge at 680 moves the menu down by 80
    auto menu = menuWith(2, 400, 300);
    ASSERT_EQ(menu->shiftX, 0.0f);
    ASSERT_EQ(menu->shiftY, -80.0f);
    glDisable(GL_DEPTH_TEST);  // as the overlay pass calls it
    glEnable(GL_LIGHTING);
    const GlStateSnapshot before = GlStateSnapshot::take();
    menu->draw();
    EXPECT_EQ(GlStateSnapshot::take(), before);

    // (0.6, 0.7, 0.6) at half alpha over opaque white; alpha blends as well
    const Rgba disc = {204, 217, 204, 191};
    // upper disc centred at (400, 450), lower at (400, -10)
    EXPECT_TRUE(colourNear(pixel(400, 430), disc, 1));
    EXPECT_TRUE(colourNear(pixel(400 + 145, 450), disc, 1));
    EXPECT_TRUE(colourNear(pixel(400 - 146, 450), disc, 1));
    EXPECT_EQ(pixel(400 + 151, 450), white);
    EXPECT_EQ(pixel(400 - 152, 450), white);
    EXPECT_TRUE(colourNear(pixel(400, 305), disc, 1));
    EXPECT_EQ(pixel(400, 299), white);
    EXPECT_TRUE(colourNear(pixel(400, 135), disc, 1));
    EXPECT_EQ(pixel(400, 142), white);
}

TEST_F(Menu, NegativeDiscRadiusDrawsNothingAndChangesNoState) {
    MenuItem item("asdf");
    item.discRadius = -50.0f;
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    const GlStateSnapshot before = GlStateSnapshot::take();
    item.drawDisc(400.0f, 300.0f);
    EXPECT_EQ(GlStateSnapshot::take(), before);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[1], 0.5f);
    item.drawLabel(400.0f, 300.0f);  // cut to nothing
    EXPECT_TRUE(blackBox(BackBuffer()).empty());
    EXPECT_EQ(pixel(400, 300), white);
}
