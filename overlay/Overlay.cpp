// STUB: replaced by the overlay model and pass.
#include "overlay/Overlay.h"
#include "world/World.h"
void OverlayCursor::draw() {}
void SelectionRect::draw() {}
void drawOverlayText(float, float, std::string) {}
void begin2D() {}
void end2D() {}
float clampUnit(float v) { return v; }
void World::setMessage(unsigned, std::string) {}
void World::setCursor(int, int, float, float, float, float, float, std::string) {}
void World::setSelectionRect(int, int, int, int, float, float, float, float, std::string) {}
bool World::removeSelectionRect(std::string) { return false; }
void World::renderOverlays() {}
