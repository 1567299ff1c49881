// InputController: turns mouse and keyboard input into actions on the camera,
// the world and the scene objects. The handlers record state and file
// requests; tick() does the continuous work every 16 ms.
#pragma once

#include <unordered_set>
#include <vector>

class Camera;
class World;
class SceneObject;

// The world and camera that input acts on; neither is owned.
class ViewContext {
public:
    World* world;
    Camera* camera;
};

// The camera moves that moveCamera makes, under their codes.
enum class CameraMove {
    StrafeLeft = 2,   // Camera::strafeLeft
    StrafeRight = 3,  // Camera::strafeRight
    Forward = 4,      // Camera::moveForward
    Backward = 5,     // Camera::moveBackward
};

// Current colours that input gives an object; each frame draws it half-way
// between its base colour and this one.
struct ObjectTint {
    float red, green, blue;
};
constexpr ObjectTint selectedTint{1.0f, 0.0f, 0.0f};
constexpr ObjectTint draggedTint{1.0f, 0.5f, 0.5f};
void setTint(SceneObject* object, const ObjectTint& tint);

// Calls the camera move that `code` names with `distance` scene units.
void moveCamera(ViewContext* view, CameraMove code, float distance);

class InputController {
public:
    ViewContext* view;
    // keyboard flight
    int moveForward;   // +1 up arrow held, -1 down arrow, 0 none
    int moveSideways;  // +1 right arrow held, -1 left arrow, 0 none
    bool keyboardFlightEnabled;
    // mouse-look and steering (toolkit pixels, y down)
    int lookRefX, lookRefY;      // deltas are measured from here; steering aims here
    int lookPressX, lookPressY;  // where the right button went down; the pointer returns here
    int lookDeltaX, lookDeltaY;  // accumulated since the last tick
    bool lookActive;
    bool steering;
    bool mouseLookEnabled;
    // selection
    bool awaitingPick;  // a requested pick's hits are still to be collected
    bool selectionEnabled;
    bool bandActive;     // a left press opened a possible rubber band
    int clickThreshold;  // pixels of travel below which a release is a click
    int pressX, pressY;  // last left press: the rubber band's anchor
    // dragging
    int dragX, dragY;  // pointer while dragging
    bool dragging;
    bool dragEnabled;
    // object edits
    bool objectEditEnabled;
    bool deleteRequested;                 // DEL: removed on the next tick
    bool growHeld;                        // ] held
    bool shrinkHeld;                      // [ held
    int windowWidth, windowHeight;        // as last read from the toolkit
    std::vector<SceneObject*> selection;  // each object once; not owned
    // The held keys by the physical key that pressed each (toolkit key codes,
    // 0 for none), so that its release lets go whatever the modifiers have
    // made of it by then.
    enum HeldKey { heldUp, heldDown, heldLeft, heldRight, heldGrow, heldShrink, heldKeyCount };
    int heldKeyCodes[heldKeyCount];
    // Mouse buttons by toolkit number, one bit each: those held now, and
    // those whose gesture the loss of the focus undid while they were held,
    // so that their release, which still comes here, does nothing more.
    unsigned buttonsHeld;
    unsigned buttonsWithdrawn;

    explicit InputController(ViewContext* view);

    void tick();
    void updateFlight();
    void updateLook();
    void collectPicks();
    void updateDrag();
    void updateObjects();

    // mouse (input/Mouse.cpp); toolkit pixels, y down
    void onMouseButton(int button, int state, int x, int y);
    void onMouseDrag(int x, int y);
    void onMouseMove(int x, int y);

    // keyboard (input/Keyboard.cpp)
    void onKeyDown(unsigned char key, int x, int y);
    void onKeyUp(unsigned char key, int x, int y);
    void onSpecialKeyDown(int key, int x, int y);
    void onSpecialKeyUp(int key, int x, int y);
    // The keyboard focus went to another window, which gets the releases
    // from now on: every held key and button lets go.
    void onFocusLost();
    // A held key goes down or lets go; a physical key's release lets go of
    // every held key it pressed (the toolkit reports each one by its code,
    // also those it gives no key-up callback for).
    void holdKey(HeldKey key);
    void letGo(HeldKey key);
    void releaseKeyCode(int code);

private:
    // the steps of onMouseButton
    void dragButton(int button, int state, int x, int y);
    void selectButton(int state, int x, int y);
    void lookButton(int state, int x, int y);
    void releaseButtons();  // input/Mouse.cpp
    bool withdrawnRelease(int button, int state);
    // Members of `selection`, beside it, so collecting a pick stays linear in
    // its hits.
    std::unordered_set<SceneObject*> selected;
    void clearSelection();
};

extern InputController* theInputController;
