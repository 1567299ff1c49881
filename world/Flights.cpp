// STUB: replaced by bookmarks and flights.
#include "world/World.h"
void World::storeBookmark(unsigned) {}
void World::recallBookmark(unsigned, float) {}
void World::flyToObject(SceneObject*, float) {}
void World::stepFlight() {}
