// Overlays: the 2D pass read back from the real window. The records and
// their operations are tested without one (overlay_model_test.cpp).
#include "menus/RadialMenu.h"
#include "overlay/Overlay.h"
#include "tests/GlTest.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

using Overlay = WorldTest;

// ---- drawing ---------------------------------------------------------------

TEST_F(Overlay, EmptyLayerDrawsNothing) {
    world->renderOverlays();
    BackBuffer frame;
    int changed = 0;
    for (int y = 0; y < testWindowHeight; ++y)
        for (int x = 0; x < testWindowWidth; ++x)
            changed += frame.at(x, y) != white;
    EXPECT_EQ(changed, 0);
}

TEST_F(Overlay, NegativeRadiusCursorDrawsNothingAndChangesNoState) {
    world->setCursor(400, 300, -10.0f, 0, 0, 0, 1, "cursor");
    world->cursors[0]->radius = -75.0f;  // large enough to show if drawn
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    const GlStateSnapshot before = GlStateSnapshot::take();
    world->cursors[0]->draw();
    EXPECT_EQ(GlStateSnapshot::take(), before);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[2], 0.75f);
    EXPECT_EQ(pixel(400, 300), white);
}

// Covered and uncovered pixels follow a regular 18-gon of circumradius 75
// with a corner straight below the centre, to within a tenth of a pixel.
TEST_F(Overlay, CursorIsAnEighteenSidedDiscWithACornerBelowTheCentre) {
    const float radius = 75.0f;
    const int cx = 400, cy = 300;
    world->setCursor(cx, testWindowHeight - cy, radius, 0, 0, 0, 1, "cursor");
    world->renderOverlays();
    BackBuffer frame;

    const double pi = std::acos(-1.0);
    const double apothem = radius * std::cos(pi / 18);
    int wrong = 0;
    for (int y = cy - 80; y <= cy + 80; ++y) {
        for (int x = cx - 80; x <= cx + 80; ++x) {
            const double px = x + 0.5 - cx, py = y + 0.5 - cy;
            // inward distance to the nearest edge; edge k faces the
            // direction halfway between corners k and k+1
            double inside = 1e9;
            for (int k = 0; k < 18; ++k) {
                const double facing = (20.0 * k + 10.0) * pi / 180.0;
                inside =
                    std::min(inside, apothem - (px * std::sin(facing) - py * std::cos(facing)));
            }
            if (inside > 0.1 && !frame.black(x, y))
                ++wrong;
            if (inside < -0.1 && frame.at(x, y) != white)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // spot checks: near the bottom corner is inside, as far out on an edge's
    // middle is outside; beyond the circumradius nothing
    EXPECT_TRUE(frame.black(cx - 1, cy - 75));     // centre 74.5 below
    EXPECT_EQ(frame.at(cx - 14, cy - 74), white);  // 10 degrees off: past the edge
    EXPECT_TRUE(frame.black(cx + 72, cy));         // inside the inscribed circle
    EXPECT_EQ(frame.at(cx + 75, cy), white);
    EXPECT_EQ(frame.at(cx, cy + 76), white);
}

TEST_F(Overlay, ColourComponentsAreLimitedButAlphaIsNot) {
    struct Case {
        const char* what;
        float red, green, blue, alpha;
        Rgba expected;  // over white
    };
    const Case cases[] = {
        {"1.5 and -0.5 become 1 and 0", 1.5f, -0.5f, 1.5f, 1.0f, {255, 0, 255, 255}},
        {"and the other way round", -0.5f, 1.5f, -0.5f, 1.0f, {0, 255, 0, 255}},
        // It blends the colour; the frame's own alpha stays 1.
        {"alpha is handed over as it is", -0.5f, 1.5f, -0.5f, 0.5f, {128, 255, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        // the same names: each case updates the two records in place
        world->setCursor(200, 300, 50, c.red, c.green, c.blue, c.alpha, "cursor");
        world->setSelectionRect(500, 250, 600, 350, c.red, c.green, c.blue, c.alpha, "select");
        world->renderOverlays();
        EXPECT_TRUE(colourNear(pixel(200, 300), c.expected, 1)) << "cursor";
        EXPECT_TRUE(colourNear(pixel(550, 300), c.expected, 1)) << "rectangle";
    }
}

TEST_F(Overlay, RectangleFillsBetweenItsCornersInEitherOrder) {
    // corners given right-to-left and bottom-to-top
    world->setSelectionRect(300, 400, 100, 200, 0, 0, 0, 1, "select");
    world->renderOverlays();
    // GL rows 200..399 and columns 100..299
    EXPECT_TRUE(colourNear(pixel(100, 200), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(colourNear(pixel(299, 399), {0, 0, 0, 255}, 0));
    EXPECT_EQ(pixel(99, 300), white);
    EXPECT_EQ(pixel(300, 300), white);
    EXPECT_EQ(pixel(200, 199), white);
    EXPECT_EQ(pixel(200, 400), white);
}

TEST_F(Overlay, LayersStackInPassOrderWithTheOldestRecordsOnTop) {
    const Rgba red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, green = {0, 255, 0, 255};
    // overlapping at toolkit (400, 300)
    world->setCursor(400, 300, 50, 1, 0, 0, 1, "older");
    world->setCursor(420, 300, 50, 0, 0, 1, 1, "newer");
    world->setSelectionRect(100, 100, 250, 250, 1, 0, 0, 1, "older");
    world->setSelectionRect(150, 150, 300, 300, 0, 0, 1, 1, "newer");
    // a rectangle under the cursors: cursors come after rectangles
    world->setSelectionRect(330, 280, 460, 320, 0, 1, 0, 1, "under");
    // two menus: the later one is drawn over the earlier
    RadialMenu* earlier = new RadialMenu("earlier", 600, 300, nullptr);
    RadialMenu* later = new RadialMenu("later", 620, 300, nullptr);
    earlier->addItem(new MenuItem(""));
    later->addItem(new MenuItem(""));
    earlier->items[0]->discRadius = later->items[0]->discRadius = 40.0f;
    earlier->items[0]->red = 1.0f;
    earlier->items[0]->green = earlier->items[0]->blue = 0.0f;
    later->items[0]->red = later->items[0]->green = 0.0f;
    later->items[0]->blue = 1.0f;
    earlier->items[0]->alpha = later->items[0]->alpha = 1.0f;
    earlier->shiftY = later->shiftY = 0.0f;  // the fit was for the full-size disc
    world->addMenu(earlier);
    world->addMenu(later);

    world->renderOverlays();
    const int h = testWindowHeight;
    EXPECT_TRUE(colourNear(pixel(410, h - 300), red, 0)) << "oldest cursor on top";
    EXPECT_TRUE(colourNear(pixel(455, h - 300), blue, 0)) << "newer cursor over the rectangle";
    EXPECT_TRUE(colourNear(pixel(335, h - 300), green, 0)) << "rectangle outside the discs";
    EXPECT_TRUE(colourNear(pixel(200, h - 200), red, 0)) << "oldest rectangle on top";
    EXPECT_TRUE(colourNear(pixel(280, h - 280), blue, 0));
    const int menuY = h - 300 + 230;  // one item sits above the centre
    EXPECT_TRUE(colourNear(pixel(610, menuY - 10), blue, 0)) << "later menu on top";
    EXPECT_TRUE(colourNear(pixel(570, menuY - 10), red, 0));
}

TEST_F(Overlay, SceneGeometryNeverHidesTheLayer) {
    // a grey quad right at the near plane, depth-tested and depth-written
    loadPerspective();
    glEnable(GL_DEPTH_TEST);
    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
    // clang-format off
    glBegin(GL_TRIANGLE_STRIP);
        glVertex3f(-10.0f, -10.0f, -1.001f);
        glVertex3f(10.0f, -10.0f, -1.001f);
        glVertex3f(-10.0f, 10.0f, -1.001f);
        glVertex3f(10.0f, 10.0f, -1.001f);
    glEnd();
    // clang-format on
    ASSERT_TRUE(colourNear(pixel(400, 300), {128, 128, 128, 255}, 1));

    world->setMessage(0, "HHHH");
    world->setSelectionRect(100, 100, 200, 200, 0, 0, 1, 1, "select");
    world->setCursor(400, 300, 50, 1, 0, 0, 1, "cursor");
    world->renderOverlays();
    EXPECT_TRUE(colourNear(pixel(150, testWindowHeight - 150), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(colourNear(pixel(400, 300), {255, 0, 0, 255}, 0));
    EXPECT_FALSE(blackBox(BackBuffer(), testWindowHeight - 35, testWindowHeight - 20).empty());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(Overlay, MessageLinesStandOnTheirBaselines) {
    world->setMessage(0, "HHHH");
    world->setMessage(9, "HHHH");
    world->renderOverlays();
    BackBuffer frame;
    const int first = testWindowHeight - 35, last = testWindowHeight - 215;

    const PixelBox top = blackBox(frame, first - 10, testWindowHeight - 1);
    const PixelBox bottom = blackBox(frame, last - 10, last + 30);
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(bottom.empty());
    // capitals rest on the baseline and start just right of x = 10
    EXPECT_EQ(top.minY, first);
    EXPECT_EQ(bottom.minY, last);
    EXPECT_GE(top.minX, 10);
    EXPECT_LE(top.minX, 13);
    EXPECT_EQ(bottom.minX, top.minX);
    EXPECT_LE(top.maxY, first + 16);
    // nothing else on the screen: lines 1 to 8 are empty
    EXPECT_TRUE(blackBox(frame, 0, last - 11).empty());
    EXPECT_TRUE(blackBox(frame, last + 31, first - 11).empty());
}

TEST_F(Overlay, TextStopsAtTheFirstNul) {
    world->setMessage(0, std::string("H\0HHHHHH", 8));
    world->renderOverlays();
    const PixelBox box = blackBox(BackBuffer(), testWindowHeight - 45, testWindowHeight - 1);
    ASSERT_FALSE(box.empty());
    EXPECT_LT(box.maxX, 10 + glutBitmapWidth(GLUT_BITMAP_HELVETICA_18, 'H'));
}

TEST_F(Overlay, PassLeavesTheGlStateAsItFoundIt) {
    world->setMessage(0, "message");
    world->setSelectionRect(10, 10, 200, 200, 0, 0, 0, 0.2f, "select");
    world->setCursor(400, 300, 75, 0, 0, 0, 0.1f, "cursor");
    world->addMenu(buildDemoMenu(400, 300));
    glEnable(GL_LIGHTING);  // as in the frame
    const GlStateSnapshot before = GlStateSnapshot::take();
    ASSERT_TRUE(before.depthTest);
    world->renderOverlays();
    EXPECT_EQ(GlStateSnapshot::take(), before);
}
