// Toolkit: the real answers, from GLUT and the standard library.
#include "platform/Toolkit.h"

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>

namespace {
// Last size the toolkit reported to the reshape callback; 0 until it has.
int reportedWidth = 0;
int reportedHeight = 0;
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
    return sizeReported ? reportedWidth : glutGet(GLUT_WINDOW_WIDTH);
}

int toolkitWindowHeight() {
    return sizeReported ? reportedHeight : glutGet(GLUT_WINDOW_HEIGHT);
}

int toolkitScreenWidth() {
    return glutGet(GLUT_SCREEN_WIDTH);
}

int toolkitScreenHeight() {
    return glutGet(GLUT_SCREEN_HEIGHT);
}

int toolkitModifiers() {
    return glutGetModifiers();
}

std::int64_t toolkitClockMs() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void toolkitWarpPointer(int x, int y) {
    glutWarpPointer(x, y);
}

void toolkitSetCursor(int shape) {
    glutSetCursor(shape);
}

void toolkitResizeWindow(int width, int height) {
    glutReshapeWindow(width, height);
}

bool toolkitWindowExceeds(int width, int height) {
    return glutGet(GLUT_WINDOW_WIDTH) > width || glutGet(GLUT_WINDOW_HEIGHT) > height;
}

void toolkitExit(int status) {
    std::exit(status);
}
