// Overlays: the records and their find-or-append operations, with no
// window: the flips read the window height from the toolkit fake.
#include "overlay/Overlay.h"
#include "tests/ModelTest.h"
#include "world/World.h"

#include <string>

using Overlay = WorldModelTest;

// The flip is window height minus the given y, worked out once when the record is stored: 768 -
// 700 = 68. The x coordinate passes through unchanged.
TEST_F(Overlay, CursorYIsFlippedAgainstTheWindowHeightAtTheCall) {
    fake.windowHeight = 768;
    world->setCursor(100, 700, 75.0f, 0.1f, 0.2f, 0.3f, 0.4f, "cursor");
    ASSERT_EQ(world->cursors.size(), 1u);
    const OverlayCursor& c = *world->cursors[0];
    EXPECT_EQ(c.x, 100);
    EXPECT_EQ(c.y, 68);
    EXPECT_EQ(c.radius, 75.0f);
    EXPECT_EQ(c.red, 0.1f);
    EXPECT_EQ(c.green, 0.2f);
    EXPECT_EQ(c.blue, 0.3f);
    EXPECT_EQ(c.alpha, 0.4f);
    EXPECT_EQ(c.name, "cursor");

    fake.windowHeight = 500;
    EXPECT_EQ(world->cursors[0]->y, 68);  // stored records are not re-flipped
    world->setCursor(100, 700, 75.0f, 0, 0, 0, 0.1f, "cursor");
    // The second call flips against the new height, 500 - 700 = -200, so a point beyond the window
    // edge is stored as it falls, without clamping to 0.
    EXPECT_EQ(world->cursors[0]->y, -200);
}

// Each y is flipped by itself, 768 - 50 = 718 and 768 - 400 = 368, and the corners are not sorted:
// x1 stays 300 although x2 is 100.
TEST_F(Overlay, RectangleCornersAreFlippedAndKeptInTheirOrder) {
    fake.windowHeight = 768;
    world->setSelectionRect(300, 50, 100, 400, 1.5f, -0.5f, 0.25f, 0.2f, "select");
    ASSERT_EQ(world->selectionRects.size(), 1u);
    const SelectionRect& r = *world->selectionRects[0];
    EXPECT_EQ(r.x1, 300);
    EXPECT_EQ(r.y1, 718);
    EXPECT_EQ(r.x2, 100);
    EXPECT_EQ(r.y2, 368);
    // stored as given; limited only when drawn
    EXPECT_EQ(r.red, 1.5f);
    EXPECT_EQ(r.green, -0.5f);
    EXPECT_EQ(r.blue, 0.25f);
    EXPECT_EQ(r.alpha, 0.2f);
    EXPECT_EQ(r.name, "select");
}

TEST_F(Overlay, ASecondCallWithANameUpdatesTheRecordInItsPlace) {
    fake.windowHeight = 768;
    world->setCursor(1, 1, 10, 0, 0, 0, 1, "cursor");
    world->setCursor(2, 2, 20, 0, 0, 0, 1, "other");
    // Held across the next call to show that an update writes into the same object at the same
    // index, rather than replacing it or moving it to the back.
    OverlayCursor* first = world->cursors[0];
    world->setCursor(3, 700, 30, 0.5f, 0, 0, 1, "cursor");
    ASSERT_EQ(world->cursors.size(), 2u);
    EXPECT_EQ(world->cursors[0], first);
    EXPECT_EQ(first->name, "cursor");
    EXPECT_EQ(first->x, 3);
    EXPECT_EQ(first->y, 68);
    EXPECT_EQ(first->radius, 30.0f);
    EXPECT_EQ(first->red, 0.5f);
    EXPECT_EQ(world->cursors[1]->radius, 20.0f);

    world->setSelectionRect(1, 1, 2, 2, 0, 0, 0, 1, "select");
    world->setSelectionRect(5, 5, 6, 6, 0, 0, 0, 1, "other");
    SelectionRect* rect = world->selectionRects[0];
    world->setSelectionRect(7, 8, 9, 10, 0, 0, 0, 1, "select");
    ASSERT_EQ(world->selectionRects.size(), 2u);
    EXPECT_EQ(world->selectionRects[0], rect);
    EXPECT_EQ(rect->x1, 7);
    // The height is still 768 from the top of the test, so the updated corner is 768 - 10 = 758.
    EXPECT_EQ(rect->y2, 758);
    EXPECT_EQ(world->selectionRects[1]->x1, 5);
}

TEST_F(Overlay, NamesDifferingInCaseAreDifferentRecords) {
    world->setCursor(1, 1, 10, 0, 0, 0, 1, "cursor");
    world->setCursor(1, 1, 10, 0, 0, 0, 1, "Cursor");
    world->setSelectionRect(1, 1, 2, 2, 0, 0, 0, 1, "select");
    world->setSelectionRect(1, 1, 2, 2, 0, 0, 0, 1, "SELECT");
    EXPECT_EQ(world->cursors.size(), 2u);
    EXPECT_EQ(world->selectionRects.size(), 2u);
    // Removal compares names as strictly as the setters do: neither "select" nor "SELECT" answers
    // to "Select".
    EXPECT_FALSE(world->removeSelectionRect("Select"));
}

TEST_F(Overlay, RemovingARectangleKeepsTheOthersInOrder) {
    EXPECT_FALSE(world->removeSelectionRect("select"));  // nothing there yet
    for (const char* name : {"a", "b", "c"})
        world->setSelectionRect(1, 1, 2, 2, 0, 0, 0, 1, name);
    // Taken before the removal, so the checks below compare identity: "c" must move from index 2
    // to 1 as the same object.
    SelectionRect* a = world->selectionRects[0];
    SelectionRect* c = world->selectionRects[2];

    EXPECT_TRUE(world->removeSelectionRect("b"));
    ASSERT_EQ(world->selectionRects.size(), 2u);
    EXPECT_EQ(world->selectionRects[0], a);
    EXPECT_EQ(world->selectionRects[1], c);
    EXPECT_FALSE(world->removeSelectionRect("b"));
    EXPECT_EQ(world->selectionRects.size(), 2u);

    // the name comes back as a new record at the back
    world->setSelectionRect(1, 1, 2, 2, 0, 0, 0, 1, "b");
    ASSERT_EQ(world->selectionRects.size(), 3u);
    EXPECT_EQ(world->selectionRects[2]->name, "b");
}

TEST_F(Overlay, MessageLinesAboveNineAreIgnored) {
    // Fills indices 0 to 9, the whole accepted range, so that a stray write by a later call would
    // show against the copy.
    for (unsigned i = 0; i < 10; ++i)
        world->setMessage(i, "line " + std::to_string(i));
    const MessageLines before = world->messageLines;
    world->setMessage(10, "ten");
    // The largest 32-bit unsigned value: adding one wraps to 0, so a bound tested as index + 1
    // would let it through.
    world->setMessage(4294967295u, "max");
    EXPECT_EQ(world->messageLines, before);

    world->setMessage(5, "");
    ASSERT_EQ(world->messageLines.size(), 10u);
    EXPECT_EQ(world->messageLines[5], "");
    EXPECT_EQ(world->messageLines[4], "line 4");
}
