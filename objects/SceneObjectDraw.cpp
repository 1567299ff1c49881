// STUB: replaced by object drawing.
#include "objects/SceneObject.h"
bool SceneObject::draw() { return true; }
void SceneObject::drawMarker() {}
void drawGridDisc(const double*, double, int, const double*) {}
