// Waiting for a test window to have the size a test asked for.
#pragma once

#include <GL/freeglut.h>

#include <chrono>
#include <thread>

// Asks for the size, and asks again, until the X server has the window at
// it; false when it has not within `patience`. The window cannot be taken to
// have the size it was created with: a window manager that is slow to let go
// of a test program that has just ended can still move and size that
// program's window by its id, and a new program's first window gets the same
// id, since both open the display the same way.
inline bool windowSettlesAt(int width, int height, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        glutReshapeWindow(width, height);
        glutMainLoopEvent();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
