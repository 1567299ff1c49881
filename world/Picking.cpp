// STUB: replaced by picking.
#include "world/World.h"
void World::pick() { pickRequested = false; }
void World::drawObjectsForPick() {}
SceneObject* World::takePickedObject() { return nullptr; }
