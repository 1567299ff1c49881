// InputController: construction and the 16 ms tick that applies held keys,
// mouse-look, pick results, drag targets and size edits.
#include "input/InputController.h"

#include "camera/Camera.h"
#include "objects/SceneObject.h"
#include "platform/Toolkit.h"
#include "world/World.h"

namespace {
constexpr float flightStepDistance = 1.5f;   // scene units per tick and axis
constexpr double lookPixelsPerDegree = 5.0;  // one pixel turns the view 0.2 degrees
constexpr float sizeStep = 0.5f;             // per tick while [ or ] is held
constexpr float minimumSize = 0.1f;
}  // namespace

InputController* theInputController = nullptr;

void setTint(SceneObject* object, const ObjectTint& tint) {
    object->red = tint.red;
    object->green = tint.green;
    object->blue = tint.blue;
}

void moveCamera(ViewContext* view, CameraMove code, float distance) {
    Camera* camera = view->camera;
    switch (code) {
    case CameraMove::StrafeLeft: camera->strafeLeft(distance); break;
    case CameraMove::StrafeRight: camera->strafeRight(distance); break;
    case CameraMove::Forward: camera->moveForward(distance); break;
    case CameraMove::Backward: camera->moveBackward(distance); break;
    }
}

InputController::InputController(ViewContext* view)
    : view(view),
      moveForward(0),
      moveSideways(0),
      keyboardFlightEnabled(true),
      lookRefX(0),
      lookRefY(0),
      lookPressX(0),
      lookPressY(0),
      lookDeltaX(0),
      lookDeltaY(0),
      lookActive(false),
      steering(false),
      mouseLookEnabled(true),
      awaitingPick(false),
      selectionEnabled(true),
      bandActive(false),
      clickThreshold(10),
      pressX(0),
      pressY(0),
      dragX(0),
      dragY(0),
      dragging(false),
      dragEnabled(true),
      objectEditEnabled(true),
      deleteRequested(false),
      growHeld(false),
      shrinkHeld(false),
      windowWidth(toolkitWindowWidth()),
      windowHeight(toolkitWindowHeight()),
      heldKeyCodes{},
      buttonsHeld(0),
      buttonsWithdrawn(0) {}

void InputController::tick() {
    windowWidth = toolkitWindowWidth();
    windowHeight = toolkitWindowHeight();
    if (keyboardFlightEnabled)
        updateFlight();
    if (mouseLookEnabled)
        updateLook();
    if (selectionEnabled)
        collectPicks();
    if (dragEnabled)
        updateDrag();
    if (objectEditEnabled)
        updateObjects();
}

void InputController::updateFlight() {
    if (moveForward == 1)
        moveCamera(view, CameraMove::Forward, flightStepDistance);
    else if (moveForward == -1)
        moveCamera(view, CameraMove::Backward, flightStepDistance);
    if (moveSideways == 1)
        moveCamera(view, CameraMove::StrafeRight, flightStepDistance);
    else if (moveSideways == -1)
        moveCamera(view, CameraMove::StrafeLeft, flightStepDistance);
}

void InputController::updateLook() {
    Camera* camera = view->camera;
    camera->steerRate = Camera::programSteerRate;
    if (lookActive) {
        camera->turnYaw(static_cast<float>(lookDeltaX / lookPixelsPerDegree));
        camera->tiltBy(static_cast<float>(-lookDeltaY / lookPixelsPerDegree));
        lookDeltaX = 0;
        lookDeltaY = 0;
        // Back to the centre, so the next motion is measured from there again.
        lookRefX = windowWidth / 2;
        lookRefY = windowHeight / 2;
        toolkitWarpPointer(lookRefX, lookRefY);
    }
    if (steering)
        camera->steerToward(lookRefX, lookRefY);
}

// Returns the selected objects to their base colours and empties the list.
// An object leaving the selection also stops being dragged: the drag step
// only reaches the selection, so its grid would otherwise stay for good.
void InputController::clearSelection() {
    for (SceneObject* object : selection) {
        object->red = object->baseRed;
        object->green = object->baseGreen;
        object->blue = object->baseBlue;
        object->dragged = false;
    }
    selection.clear();
    selected.clear();
}

// Replaces the selection with the queued hits of the last pick, once the
// World has served it.
void InputController::collectPicks() {
    if (!awaitingPick)
        return;
    clearSelection();
    World* world = view->world;
    SceneObject* hit = world->takePickedObject();
    if (hit == nullptr) {
        // Still unserved: try again next tick; served with no hits: done.
        if (!world->pickRequested)
            awaitingPick = false;
        return;
    }
    // Sized once for the whole queue rather than grown hit by hit.
    selected.reserve(world->pickedObjects.size() + 1);
    selection.reserve(world->pickedObjects.size() + 1);
    while (hit != nullptr) {
        // The set answers "already selected?" without searching the list.
        if (selected.insert(hit).second) {
            setTint(hit, selectedTint);
            selection.push_back(hit);
        }
        hit = world->takePickedObject();
    }
    // A second request filed before this tick is still to be served: keep
    // waiting for it rather than leave its hits queued for a later pick.
    awaitingPick = world->pickRequested;
}

void InputController::updateDrag() {
    if (dragging && !selection.empty()) {
        for (SceneObject* object : selection) {
            object->dragged = true;
            object->requestDragMove(dragX, dragY);
        }
    } else {
        for (SceneObject* object : selection)
            object->dragged = false;
    }
}

void InputController::updateObjects() {
    if (shrinkHeld) {
        for (SceneObject* object : selection) {
            object->size = object->size - sizeStep;
            if (object->size < minimumSize)
                object->size = minimumSize;
        }
    }
    if (growHeld) {
        for (SceneObject* object : selection) {
            object->size = object->size + sizeStep;
            if (object->size < minimumSize)
                object->size = minimumSize;
        }
    }
    if (deleteRequested) {
        // One pass over the world's list, whatever the size of the selection.
        view->world->removeObjects(selection);
        deleteRequested = false;
        selection.clear();
        selected.clear();
    }
}
