// The toolkit layer's functions, answered from `theToolkitFake`.
#include "tests/ToolkitFake.h"

// Null between tests that use the ModelTest fixture, which sets it in SetUp and clears it in
// TearDown.
ToolkitFake* theToolkitFake = nullptr;

namespace {
ToolkitFake& fake() {
    // Static, so what is written while no record is set stays for later calls: a warp then still
    // counts in `defaults` afterwards.
    static ToolkitFake defaults;
    return theToolkitFake ? *theToolkitFake : defaults;
}
}  // namespace

// The reshape report sets the size the queries answer, as the real cache does.
void toolkitNoteWindowSize(int width, int height) {
    fake().windowWidth = width;
    fake().windowHeight = height;
}

// The size lives in plain fields of the record, so there is no cached copy to drop.
void toolkitForgetWindowSize() {}

int toolkitWindowWidth() { return fake().windowWidth; }
int toolkitWindowHeight() { return fake().windowHeight; }
int toolkitScreenWidth() { return fake().screenWidth; }
int toolkitScreenHeight() { return fake().screenHeight; }
int toolkitModifiers() { return fake().modifiers; }
std::int64_t toolkitClockMs() { return fake().clockMs; }

void toolkitWarpPointer(int x, int y) {
    fake().warpCount++;
    fake().warpX = x;
    fake().warpY = y;
}

void toolkitSetCursor(int shape) { fake().cursorShape = shape; }

void toolkitResizeWindow(int width, int height) {
    // Only the request is noted. The window size answered stays as it was until a test sets it or
    // toolkitNoteWindowSize reports one, so a 32766 wide window asked back still answers 32766.
    fake().resizeCount++;
    fake().resizeWidth = width;
    fake().resizeHeight = height;
}

void toolkitLimitWindowSize(int width, int height) {
    fake().limitWidth = width;
    fake().limitHeight = height;
}

void toolkitSetWindowClass(const char*, const char*) {}

void toolkitServerWindowSize(int& width, int& height) {
    // The same fields that toolkitWindowWidth and toolkitWindowHeight answer from, so here the two
    // sizes always agree.
    width = fake().windowWidth;
    height = fake().windowHeight;
}

void toolkitExit(int status) {
    // Returns to the caller instead of ending the process, so the code after the call still runs
    // in a test.
    fake().exitRequested = true;
    fake().exitStatus = status;
}

void toolkitFullScreen() { fake().fullScreenCount++; }

void toolkitWatchWindow() {}

void toolkitTendWindow() {}

bool toolkitWindowVisible() { return fake().windowVisible; }

int toolkitKeyCode() { return fake().keyCode; }
int toolkitKeyWithoutCtrl() { return fake().keyWithoutCtrl; }
int toolkitKeyWithoutShift() { return fake().keyWithoutShift; }
// The callback is stored, not called; a test raises the event by calling it through the record.
void toolkitKeyReleaseFunc(void (*callback)(int keyCode)) { fake().keyReleased = callback; }
void toolkitFocusLostFunc(void (*callback)()) { fake().focusLost = callback; }
