// The 2D layer the World keeps over the scene: the message lines, the named
// cursor discs and rectangles, the registry of open menus, and the pass that
// draws them all over the finished 3D picture. The records and the menus
// draw themselves and know nothing of the World.
#include "world/World.h"

#include "menus/RadialMenu.h"
#include "overlay/Overlay.h"
#include "platform/Toolkit.h"

#include <GL/gl.h>

#include <cstddef>
#include <utility>

namespace {
constexpr float messageLeft = 10.0f;    // pixels from the left edge
constexpr int messageTopBaseline = 35;  // line 0's baseline, pixels below the top edge
constexpr int messageLineSpacing = 20;  // pixels between baselines

// The records are keyed by one string member each: a cursor's or a
// rectangle's name, a menu's title.
template <typename Record>
typename std::deque<Record*>::iterator
findNamed(std::deque<Record*>& records, const std::string& key, std::string Record::*keyField) {
    auto it = records.begin();
    while (it != records.end() && (*it)->*keyField != key)
        ++it;
    return it;
}

// Finds the first record called `name`, or appends a fresh one with that name.
template <typename Record>
Record* findOrAppend(std::deque<Record*>& records, const std::string& name) {
    auto it = findNamed(records, name, &Record::name);
    if (it != records.end())
        return *it;
    Record* fresh = new Record();
    fresh->name = name;
    records.push_back(fresh);
    return fresh;
}

// Destroys and unlists the first record with that key; false when none has it.
template <typename Record>
bool removeNamed(std::deque<Record*>& records, const std::string& key,
                 std::string Record::*keyField) {
    auto it = findNamed(records, key, keyField);
    if (it == records.end())
        return false;
    delete *it;
    records.erase(it);
    return true;
}
}  // namespace

// ---- records ----------------------------------------------------------------

void World::setMessage(unsigned line, std::string text) {
    if (line >= messageLineCount || line >= messageLines.size())
        return;
    messageLines[line] = std::move(text);
}

void World::setCursor(int x, int y, float radius, float red, float green, float blue, float alpha,
                      std::string name) {
    OverlayCursor* cursor = findOrAppend(cursors, name);
    cursor->x = x;
    cursor->y = toolkitToGlRow(y);
    cursor->radius = radius;
    cursor->red = red;
    cursor->green = green;
    cursor->blue = blue;
    cursor->alpha = alpha;
}

void World::setSelectionRect(int x1, int y1, int x2, int y2, float red, float green, float blue,
                             float alpha, std::string name) {
    SelectionRect* rect = findOrAppend(selectionRects, name);
    rect->x1 = x1;
    rect->y1 = toolkitToGlRow(y1);
    rect->x2 = x2;
    rect->y2 = toolkitToGlRow(y2);
    rect->red = red;
    rect->green = green;
    rect->blue = blue;
    rect->alpha = alpha;
}

bool World::removeSelectionRect(std::string name) {
    return removeNamed(selectionRects, name, &SelectionRect::name);
}

// ---- menu registry ------------------------------------------------------------

void World::addMenu(RadialMenu* menu) {
    if (findNamed(menus, menu->title, &RadialMenu::title) != menus.end()) {
        delete menu;  // the registered one stays where it is
        return;
    }
    menus.push_back(menu);
}

bool World::removeMenu(std::string title) { return removeNamed(menus, title, &RadialMenu::title); }

// ---- the 2D pass ----------------------------------------------------------------

void World::renderOverlays() {
    glDisable(GL_DEPTH_TEST);  // nothing in the scene may hide the layer
    drawMessageLines();
    for (RadialMenu* menu : menus)
        menu->draw();
    drawRectsAndCursors();
    glEnable(GL_DEPTH_TEST);
}

// The message lines at the top left, line 0 highest.
void World::drawMessageLines() {
    for (std::size_t i = 0; i < messageLineCount && i < messageLines.size(); ++i) {
        const int baseline =
            toolkitToGlRow(messageTopBaseline + messageLineSpacing * static_cast<int>(i));
        drawOverlayText(messageLeft, static_cast<float>(baseline), messageLines[i]);
    }
}

// Rectangles, then cursors over them; each list back to front, so its oldest
// record ends up on top.
void World::drawRectsAndCursors() {
    for (auto it = selectionRects.rbegin(); it != selectionRects.rend(); ++it)
        (*it)->draw();
    for (auto it = cursors.rbegin(); it != cursors.rend(); ++it)
        (*it)->draw();
}
