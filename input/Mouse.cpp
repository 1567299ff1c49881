// Mouse input: the cursor disc, click and rubber-band selection, CTRL-drag of
// the selection and mouse-look on the right button. The handlers record
// state and file requests; the tick does the continuous work.
#include "input/InputController.h"

#include "objects/SceneObject.h"
#include "platform/Toolkit.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdint>

namespace {
constexpr int exactlyCtrl = GLUT_ACTIVE_CTRL;  // the whole modifier mask
constexpr float cursorRadius = 75.0f;
constexpr float cursorAlpha = 0.1f;  // black disc
constexpr float bandAlpha = 0.2f;    // black rectangle
const char* const cursorName = "cursor";
const char* const bandName = "select";
}  // namespace

// Three independent uses of the buttons, each looking at the event alone: a
// CTRL + left press grabs the selection, a plain left press and release pick,
// the right button looks around.
void InputController::onMouseButton(int button, int state, int x, int y) {
    if (withdrawnRelease(button, state))
        return;
    if (dragEnabled)
        dragButton(button, state, x, y);
    if (selectionEnabled && button == GLUT_LEFT_BUTTON && toolkitModifiers() != exactlyCtrl)
        selectButton(state, x, y);
    // Modifiers are not looked at: CTRL + right still looks around.
    if (mouseLookEnabled && button == GLUT_RIGHT_BUTTON)
        lookButton(state, x, y);
}

// CTRL + left press grabs every selected object at the pointer; any release
// ends the drag, and the tick clears the objects' drag flags.
void InputController::dragButton(int button, int state, int x, int y) {
    if (toolkitModifiers() == exactlyCtrl && state == GLUT_DOWN) {
        if (button != GLUT_LEFT_BUTTON)
            return;
        for (SceneObject* object : selection) {
            object->requestGrab(x, y);
            setTint(object, draggedTint);
        }
        dragX = x;
        dragY = y;
        dragging = true;
    } else if (state == GLUT_UP && dragging) {
        for (SceneObject* object : selection)
            setTint(object, selectedTint);
        dragging = false;
    }
}

// The press anchors a possible rubber band; the release asks the next frame
// for a click's pick or, past the click threshold, a band's.
void InputController::selectButton(int state, int x, int y) {
    World* world = view->world;
    if (state == GLUT_DOWN) {
        bandActive = true;
        pressX = x;
        pressY = y;
        return;
    }
    if (state != GLUT_UP)
        return;
    // Wide enough that no pair of int positions can overflow it.
    std::int64_t dx = static_cast<std::int64_t>(x) - pressX;
    std::int64_t dy = static_cast<std::int64_t>(y) - pressY;
    float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    if (distance < static_cast<float>(clickThreshold)) {
        world->pickX = x;
        world->pickY = y;
        world->pickSize = 1;
        world->pickRubberBand = false;
    } else {
        world->pickX = pressX;
        world->pickY = pressY;
        world->pickX2 = x;
        world->pickY2 = y;
        world->pickRubberBand = true;
    }
    world->pickRequested = true;
    world->removeSelectionRect(bandName);
    awaitingPick = true;
    bandActive = false;
}

// The press hides the pointer at the window's centre, from which the tick
// measures each turn; the release puts it back where it went down.
void InputController::lookButton(int state, int x, int y) {
    if (state == GLUT_DOWN) {
        lookPressX = x;
        lookPressY = y;
        lookRefX = windowWidth / 2;
        lookRefY = windowHeight / 2;
        toolkitWarpPointer(lookRefX, lookRefY);
        toolkitSetCursor(GLUT_CURSOR_NONE);
        lookActive = true;
    } else if (state == GLUT_UP) {
        lookDeltaX = 0;
        lookDeltaY = 0;
        lookActive = false;
        toolkitWarpPointer(lookPressX, lookPressY);
        toolkitSetCursor(GLUT_CURSOR_INHERIT);
    }
}

void InputController::onMouseDrag(int x, int y) {
    World* world = view->world;
    world->flightActive = false;
    if (mouseLookEnabled && lookActive) {
        // Measured from the centre the tick warps to; every event between two
        // ticks adds its whole offset.
        lookDeltaX += x - lookRefX;
        lookDeltaY += y - lookRefY;
    }
    if (dragEnabled && dragging) {
        dragX = x;
        dragY = y;
    }
    if (selectionEnabled && bandActive)
        world->setSelectionRect(pressX, pressY, x, y, 0.0f, 0.0f, 0.0f, bandAlpha, bandName);
    world->setCursor(x, y, cursorRadius, 0.0f, 0.0f, 0.0f, cursorAlpha, cursorName);
}

void InputController::onMouseMove(int x, int y) {
    if (mouseLookEnabled && steering) {
        lookRefX = x;
        lookRefY = y;
    }
    view->world->setCursor(x, y, cursorRadius, 0.0f, 0.0f, 0.0f, cursorAlpha, cursorName);
}

namespace {
// One bit per button the toolkit can number; the wheel's are among them.
unsigned buttonBit(int button) {
    return button >= 0 && button < 32 ? 1u << static_cast<unsigned>(button) : 0u;
}
}  // namespace

// Keeps count of the held buttons. The X server sends a button's release to
// the window that saw its press, focus or not, so the release of a button
// held when the focus went still comes: its gesture was undone then, and it
// must neither pick through a band nobody sees any more nor warp the pointer
// a second time. A new press of the button starts afresh.
bool InputController::withdrawnRelease(int button, int state) {
    unsigned bit = buttonBit(button);
    if (state == GLUT_DOWN) {
        buttonsHeld |= bit;
        buttonsWithdrawn &= ~bit;
        return false;
    }
    if (state != GLUT_UP)
        return false;
    buttonsHeld &= ~bit;
    if ((buttonsWithdrawn & bit) == 0)
        return false;
    buttonsWithdrawn &= ~bit;
    return true;
}

// Lets go of the held buttons as their releases would, but a band is taken
// back rather than picked: the user never released it over anything. A band
// that a release with CTRL left standing, with no button held, is kept, as
// it would be had the focus stayed.
void InputController::releaseButtons() {
    if (dragging) {
        for (SceneObject* object : selection)
            setTint(object, selectedTint);
        dragging = false;
    }
    if (bandActive && (buttonsHeld & buttonBit(GLUT_LEFT_BUTTON)) != 0) {
        bandActive = false;
        view->world->removeSelectionRect(bandName);
    }
    if (lookActive)
        lookButton(GLUT_UP, lookPressX, lookPressY);
    buttonsWithdrawn |= buttonsHeld;
    buttonsHeld = 0;
}
