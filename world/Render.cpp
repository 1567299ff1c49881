// STUB: replaced by the scene render pass.
#include "world/World.h"
void World::render() {}
void World::drawObjectMarkers() {}
void World::drawObjects() {}
void World::drawSkyBox() {}
void World::drawGround() {}
