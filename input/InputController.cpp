// STUB: replaced by the input controller.
#include "input/InputController.h"
InputController* theInputController = nullptr;
void moveCamera(ViewContext*, int, float) {}
InputController::InputController(ViewContext* v) : view(v) {}
void InputController::tick() {}
void InputController::updateFlight() {}
void InputController::updateLook() {}
void InputController::collectPicks() {}
void InputController::updateDrag() {}
void InputController::updateObjects() {}
void InputController::clearSelection() {}
void InputController::onMouseButton(int, int, int, int) {}
void InputController::onMouseDrag(int, int) {}
void InputController::onMouseMove(int, int) {}
void InputController::onKeyDown(unsigned char, int, int) {}
void InputController::onKeyUp(unsigned char, int, int) {}
void InputController::onSpecialKeyDown(int, int, int) {}
void InputController::onSpecialKeyUp(int, int, int) {}
