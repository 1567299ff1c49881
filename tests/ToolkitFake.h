// The toolkit layer as the tests see it: the same functions as
// platform/Toolkit.h, answered from a record the test chooses and recording
// the pointer, shape and exit calls instead of making them. Test programs
// link tests/ToolkitFake.cpp in place of the real platform library.
#pragma once

#include "platform/Toolkit.h"

#include <cstdint>

struct ToolkitFake {
    // answers
    int windowWidth = 1024;
    int windowHeight = 768;
    int screenWidth = 1024;
    int screenHeight = 768;
    int modifiers = 0;         // GLUT_ACTIVE_SHIFT 1, CTRL 2, ALT 4
    std::int64_t clockMs = 0;  // milliseconds
    // observations
    int warpCount = 0;
    int warpX = 0, warpY = 0;  // last warp, toolkit window pixels
    int cursorShape = -1;      // last shape set, -1 before any
    bool exitRequested = false;
    int exitStatus = -1;
    int resizeCount = 0;
    int resizeWidth = 0, resizeHeight = 0;  // last size asked for, pixels
    int limitWidth = 0, limitHeight = 0;    // largest size hinted, 0 before any
    int fullScreenCount = 0;
    // what the window manager does with the window
    bool windowVisible = true;  // false: minimised, hidden, on a desktop not shown
    // the key event being handled
    int keyCode = 0;                             // its physical key, 0 unknown
    int keyWithoutCtrl = -1;                     // its character with CTRL left out, -1 unknown
    int keyWithoutShift = -1;                    // its character with SHIFT left out, -1 unknown
    void (*focusLost)() = nullptr;               // the callback registered for focus loss
    void (*keyReleased)(int keyCode) = nullptr;  // the one for physical key releases
};

// The record every toolkit function answers from. A test points it at its
// own; while it is null, the functions answer from a record of defaults.
extern ToolkitFake* theToolkitFake;
