// Radial menus: text items laid out on a ring around a centre, drawn over the
// scene. Display-only: nothing picks an item.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class MenuItem {
public:
    float offsetX = 0.0f;     // centre relative to the menu centre, whole pixels
    float offsetY = 0.0f;     // up is positive
    float discRadius = 0.0f;  // pixels; set by the menu's layout
    std::string label;
    float red, green, blue, alpha;  // the disc: half-transparent pale green

    explicit MenuItem(std::string label);
    std::string getLabel() const;

    // Both draw at the item's offset from the menu's centre as fitted to the
    // screen, pixels from the bottom-left corner.
    void drawDisc(float menuX, float menuY);
    void drawLabel(float menuX, float menuY);
};

class RadialMenu {
public:
    static constexpr int maxItems = 10;

    std::string title;    // registry key, compared exactly
    float centreX;        // window pixels from the left
    float centreY;        // window pixels from the bottom
    float shiftX = 0.0f;  // keeps the items on the screen
    float shiftY = 0.0f;
    float ringRadius = 80.0f;     // centre to each item's centre, pixels
    MenuItem* centreItem;         // may be null; owned by the menu
    std::deque<MenuItem*> items;  // owned; at most maxItems, labels unique

    // (x, y): toolkit window pixels (y down), as pointer positions arrive.
    RadialMenu(std::string title, int x, int y, MenuItem* centreItem);
    ~RadialMenu();
    RadialMenu(const RadialMenu&) = delete;
    RadialMenu& operator=(const RadialMenu&) = delete;

    std::string getTitle() const;
    bool addItem(MenuItem* item);  // takes ownership; a refused item is destroyed
    void layoutItems();
    void fitToScreen();
    void draw();
};

// The menu that key e opens at the pointer: title "test", seven items.
RadialMenu* buildDemoMenu(int x, int y);

// Width in pixels of the label's first `count` characters in the label font,
// exactly as glutBitmapLength measures that prefix, without building it.
int labelPrefixWidth(const std::string& label, std::size_t count);
// How many leading characters of the label are drawn on a disc of the given
// radius: the longest beginning strictly narrower than the diameter, ending
// at the first NUL at the latest.
std::size_t fittedLength(const std::string& label, float discRadius);
