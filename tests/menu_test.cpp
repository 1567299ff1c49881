// Radial menus: label fitting with the toolkit's font and the drawing read
// back from the real window. The layout and the registry are tested without
// one (menu_model_test.cpp).
#include "menus/RadialMenu.h"
#include "overlay/Overlay.h"
#include "tests/GlTest.h"
#include "tests/MenuTestSupport.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Menu = MenuFixture<WorldTest>;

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

const std::string longLabel = demoLabels[2];

}  // namespace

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

    // (0.6, 0.7, 0.6) at half alpha over opaque white; the frame's alpha
    // stays 1, so that a compositor shows nothing through the window
    const Rgba disc = {204, 217, 204, 255};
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
