// Toolkit: the few pieces of windowing-toolkit and platform state that the
// system's own code reads or changes, behind plain functions.
//
// Production code asks the toolkit (GLUT) and the standard library through
// these functions only; tests point `theToolkitFake` at a record of their own
// to choose the answers and to observe the pointer, shape and exit calls.
#pragma once

#include <cstdint>

// Answers and observations for tests. While `theToolkitFake` points to one,
// every query below answers from it and every action is recorded in it
// instead of reaching the toolkit.
struct ToolkitFake {
    // answers
    int windowWidth = 1024;
    int windowHeight = 768;
    int screenWidth = 1024;
    int screenHeight = 768;
    int modifiers = 0;              // GLUT_ACTIVE_SHIFT 1, CTRL 2, ALT 4
    std::int64_t clockMs = 0;       // milliseconds
    // observations
    int warpCount = 0;
    int warpX = 0, warpY = 0;       // last warp, toolkit window pixels
    int cursorShape = -1;           // last shape set, -1 before any
    bool exitRequested = false;
    int exitStatus = -1;
};

extern ToolkitFake* theToolkitFake;

int toolkitWindowWidth();           // pixels
int toolkitWindowHeight();          // pixels
int toolkitScreenWidth();           // pixels
int toolkitScreenHeight();          // pixels
int toolkitModifiers();             // modifier mask of the current input event
std::int64_t toolkitClockMs();      // monotonic milliseconds
void toolkitWarpPointer(int x, int y);  // toolkit window pixels, y down
void toolkitSetCursor(int shape);   // GLUT_CURSOR_*
void toolkitExit(int status);       // ends the process (recorded under a fake)

// The reshape callback reports each new window size here. Note: freeglut
// answers every window-size query with a round trip to the X server, so the
// size queries answer from this report once there is one.
void toolkitNoteWindowSize(int width, int height);
// Asks the toolkit again until the next report; the benchmark measures both.
void toolkitForgetWindowSize();
