// STUB: replaced by the screen projection.
#include "objects/SceneObject.h"
void SceneObject::placeAtScreenPoint(float, float) {}
void SceneObject::computeGrabPoint() {}
void SceneObject::applyMove() {}
bool SceneObject::pointOnHeightPlane(int, int, double&, double&) { return false; }
