// Radial menus: items on a ring around a centre, the ring's layout with its
// crowding rule and screen fitting, and the drawing with fitted labels. The
// World keeps the open ones (world/Layer.cpp).
#include "menus/RadialMenu.h"

#include "camera/Camera.h"
#include "overlay/Overlay.h"
#include "platform/Toolkit.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr float startRingRadius = 230.0f;  // set again at every add
constexpr float largestRingRadius = 300.0f;
constexpr float startDiscRadius = 150.0f;  // before crowding
constexpr float discGap = 20.0f;           // between neighbouring discs
constexpr float fitLimit = 10000000.0f;    // start of the extent search
constexpr float itemRed = 0.6f, itemGreen = 0.7f, itemBlue = 0.6f, itemAlpha = 0.5f;
constexpr float discWedgeDegrees = 10.0f;  // 36 wedges
// Half a wedge, in radians, as the wedge's far corner is built from it.
constexpr float discHalfWedgeRadians = degreesToRadians(discWedgeDegrees / 2.0f);
void* const labelFont = GLUT_BITMAP_TIMES_ROMAN_24;

// Distance between the centres of items 0 and 1; their offsets are whole.
float neighbourDistance(const std::deque<MenuItem*>& items) {
    const int dx = static_cast<int>(items[0]->offsetX) - static_cast<int>(items[1]->offsetX);
    const int dy = static_cast<int>(items[0]->offsetY) - static_cast<int>(items[1]->offsetY);
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}
}  // namespace

MenuItem::MenuItem(std::string label)
    : label(std::move(label)), red(itemRed), green(itemGreen), blue(itemBlue), alpha(itemAlpha) {}

std::string MenuItem::getLabel() const { return label; }

RadialMenu::RadialMenu(std::string title, int x, int y, MenuItem* centreItem)
    : title(std::move(title)),
      centreX(static_cast<float>(x)),
      centreY(static_cast<float>(toolkitToGlRow(y))),
      centreItem(centreItem) {}

RadialMenu::~RadialMenu() {
    for (MenuItem* item : items)
        delete item;
    delete centreItem;
}

std::string RadialMenu::getTitle() const { return title; }

// Adds the item and lays the whole ring out again; a full menu or a repeated
// label refuses it and destroys it.
bool RadialMenu::addItem(MenuItem* item) {
    if (items.size() >= static_cast<std::size_t>(maxItems)) {
        delete item;
        return false;
    }
    for (const MenuItem* existing : items) {
        if (existing->label == item->label) {
            delete item;
            return false;
        }
    }
    ringRadius = startRingRadius;
    items.push_back(item);
    const std::size_t n = items.size();
    layoutItems();
    for (MenuItem* each : items)
        each->discRadius = startDiscRadius;
    if (n >= 2) {
        const float discRadius = items[0]->discRadius;
        const float wanted = 2.0f * discRadius + discGap;
        if (neighbourDistance(items) - wanted < 0.0f) {
            // The ring radius at which neighbours are exactly `wanted` apart.
            const float needed = static_cast<float>(
                wanted / (2.0 * std::sin(halfTurnRadians / static_cast<double>(n))));
            const bool shrink = !(needed < largestRingRadius);
            ringRadius = shrink ? largestRingRadius : needed;
            layoutItems();
            if (shrink) {
                const int shrunk = static_cast<int>((neighbourDistance(items) - discGap) * 0.5f);
                for (MenuItem* each : items)
                    each->discRadius = static_cast<float>(shrunk);
            }
        }
    }
    fitToScreen();
    return true;
}

// Even spacing clockwise from the top; offsets truncate toward zero.
void RadialMenu::layoutItems() {
    if (items.empty())
        return;
    const float step =
        static_cast<float>(2.0 * halfTurnRadians / static_cast<double>(items.size()));
    float angle = 0.0f;
    for (MenuItem* item : items) {
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        // float times float is exact in double, so only the truncation rounds
        item->offsetX = static_cast<float>(std::trunc(static_cast<double>(ringRadius) * s));
        item->offsetY = static_cast<float>(std::trunc(static_cast<double>(ringRadius) * c));
        angle += step;
    }
}

namespace {
// Shift along one axis that brings discs of radius k around centre + [low,
// high] onto [0, extent]; the far (right or top) edge wins.
float shiftOntoScreen(float centre, float low, float high, float k, float extent) {
    const float farEdge = centre + high + k;
    if (farEdge > extent)
        return extent - farEdge;
    const float nearEdge = centre + low - k;
    if (nearEdge < 0.0f)
        return -nearEdge;
    return 0.0f;
}
}  // namespace

// The shift that brings the discs onto the screen; right and top edges win.
void RadialMenu::fitToScreen() {
    if (items.empty())
        return;
    const float screenWidth = static_cast<float>(toolkitScreenWidth());
    const float screenHeight = static_cast<float>(toolkitScreenHeight());
    const float k = items[0]->discRadius;
    float maxX = -fitLimit, minX = fitLimit, maxY = -fitLimit, minY = fitLimit;
    for (const MenuItem* item : items) {
        if (item->offsetX > maxX)
            maxX = item->offsetX;
        if (item->offsetX < minX)
            minX = item->offsetX;
        if (item->offsetY > maxY)
            maxY = item->offsetY;
        if (item->offsetY < minY)
            minY = item->offsetY;
    }

    shiftX = shiftOntoScreen(centreX, minX, maxX, k, screenWidth);
    shiftY = shiftOntoScreen(centreY, minY, maxY, k, screenHeight);
}

void RadialMenu::draw() {
    const float x = shiftX + centreX;
    const float y = shiftY + centreY;
    if (centreItem) {
        centreItem->drawDisc(x, y);
        centreItem->drawLabel(x, y);
    }
    for (MenuItem* item : items) {
        item->drawDisc(x, y);
        item->drawLabel(x, y);
    }
}

// A 36-sided disc of circumradius discRadius around the item's centre.
void MenuItem::drawDisc(float menuX, float menuY) {
    drawWedgeDisc(menuX + offsetX, menuY + offsetY, discRadius, red, green, blue, alpha,
                  discWedgeDegrees, discHalfWedgeRadians);
}

// The label in black, cut to fit the disc, centred with its baseline through
// the item's centre. Runs every frame, so it measures without allocating.
void MenuItem::drawLabel(float menuX, float menuY) {
    // clang-format off
    begin2D();
        glColor3f(0.0f, 0.0f, 0.0f);
        const std::size_t count = fittedLength(label, discRadius);
        const int halfWidth = labelPrefixWidth(label, count) / 2;
        glRasterPos2f(menuX + offsetX - static_cast<float>(halfWidth), menuY + offsetY);
        for (std::size_t i = 0; i < count; ++i)
            glutBitmapCharacter(labelFont, static_cast<unsigned char>(label[i]));
    end2D();
    // clang-format on
}

int labelPrefixWidth(const std::string& label, std::size_t count) {
    // As glutBitmapLength: the widest line, a NUL ending the text.
    int widest = 0;
    int line = 0;
    for (std::size_t i = 0; i < count && i < label.size() && label[i] != '\0'; ++i) {
        if (label[i] == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else {
            line += glutBitmapWidth(labelFont, static_cast<unsigned char>(label[i]));
        }
    }
    return std::max(widest, line);
}

std::size_t fittedLength(const std::string& label, float discRadius) {
    const float diameter = 2.0f * discRadius;
    // A longer beginning is never narrower, so the longest narrow one is
    // found walking forward once instead of dropping characters from the end.
    int widest = 0;
    int line = 0;
    std::size_t count = 0;
    for (; count < label.size() && label[count] != '\0'; ++count) {
        int nextWidest = widest;
        int nextLine = line;
        if (label[count] == '\n') {
            nextWidest = std::max(widest, line);
            nextLine = 0;
        } else {
            nextLine += glutBitmapWidth(labelFont, static_cast<unsigned char>(label[count]));
        }
        if (!(static_cast<float>(std::max(nextWidest, nextLine)) < diameter))
            break;
        widest = nextWidest;
        line = nextLine;
    }
    return count;
}

RadialMenu* buildDemoMenu(int x, int y) {
    static const char* const labels[] = {
        "Once upon a time...",
        "In a forest far far away...",
        "This is a very long sentence that should go out of the circle",
        "asdf",
        "qorv",
        "Move?",
        "Hg - Mercury",
    };
    RadialMenu* menu = new RadialMenu("test", x, y, nullptr);
    for (const char* label : labels)
        menu->addItem(new MenuItem(label));
    return menu;
}
