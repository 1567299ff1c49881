/*
 * Answers window, clock and input queries and carries out pointer, cursor and exit actions, from a
 * test record when one is installed and from GLUT or the standard library otherwise. The record
 * pointer is tested on each such call, so it can be swapped at run time. Window sizes come from
 * the last noted report, which the live size queries share.
 */
#include "app/Toolkit.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>

ToolkitFake* theToolkitFake = nullptr;

namespace {
// Last size the toolkit reported to the reshape callback; 0 until it has.
int reportedWidth = 0;
int reportedHeight = 0;
// A flag of its own, because 0 is also a size that can be reported.
bool sizeReported = false;
} // namespace

void toolkitNoteWindowSize(int width, int height) {
    reportedWidth = width;
    reportedHeight = height;
    sizeReported = true;
}

void toolkitForgetWindowSize() {
    sizeReported = false;
}

int toolkitWindowWidth() {
    if (theToolkitFake)
        return theToolkitFake->windowWidth;
    return sizeReported ? reportedWidth : glutGet(GLUT_WINDOW_WIDTH);
}

int toolkitWindowHeight() {
    if (theToolkitFake)
        return theToolkitFake->windowHeight;
    return sizeReported ? reportedHeight : glutGet(GLUT_WINDOW_HEIGHT);
}

int toolkitScreenWidth() {
    return theToolkitFake ? theToolkitFake->screenWidth : glutGet(GLUT_SCREEN_WIDTH);
}

int toolkitScreenHeight() {
    return theToolkitFake ? theToolkitFake->screenHeight : glutGet(GLUT_SCREEN_HEIGHT);
}

int toolkitModifiers() {
    // GLUT answers this only inside a keyboard, special-key or mouse callback.
    return theToolkitFake ? theToolkitFake->modifiers : glutGetModifiers();
}

std::int64_t toolkitClockMs() {
    if (theToolkitFake)
        return theToolkitFake->clockMs;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Truncates to whole milliseconds, so 1.9 ms reads as 1; only differences between readings
    // mean anything.
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void toolkitWarpPointer(int x, int y) {
    if (theToolkitFake) {
        theToolkitFake->warpCount++;
        theToolkitFake->warpX = x;
        theToolkitFake->warpY = y;
        return;
    }
    glutWarpPointer(x, y);
}

void toolkitSetCursor(int shape) {
    if (theToolkitFake) {
        theToolkitFake->cursorShape = shape;
        return;
    }
    glutSetCursor(shape);
}

void toolkitExit(int status) {
    if (theToolkitFake) {
        theToolkitFake->exitRequested = true;
        theToolkitFake->exitStatus = status;
        // Under a fake the call returns, so the caller's following code still runs.
        return;
    }
    std::exit(status);
}
