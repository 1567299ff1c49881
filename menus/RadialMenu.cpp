// STUB: replaced by the radial menus.
#include "menus/RadialMenu.h"
#include "world/World.h"
MenuItem::MenuItem(std::string l) : label(l), red(0.6f), green(0.7f), blue(0.6f), alpha(0.5f) {}
std::string MenuItem::getLabel() const { return label; }
void MenuItem::drawDisc(float, float) {}
void MenuItem::drawLabel(float, float) {}
RadialMenu::RadialMenu(std::string t, int x, int y, MenuItem* c) : title(t), centreX(x), centreY(y), centreItem(c) {}
RadialMenu::~RadialMenu() {}
std::string RadialMenu::getTitle() const { return title; }
bool RadialMenu::addItem(MenuItem* item) { delete item; return false; }
void RadialMenu::layoutItems() {}
void RadialMenu::fitToScreen() {}
void RadialMenu::draw() {}
RadialMenu* buildDemoMenu(int x, int y) { return new RadialMenu("test", x, y, nullptr); }
void World::addMenu(RadialMenu* menu) { delete menu; }
bool World::removeMenu(std::string) { return false; }
