// Window: the one window set-up, shared by the program, the benchmark and
// the tests' windows.
#include "platform/Toolkit.h"

#include <GL/freeglut.h>

void toolkitOpenWindow(const char* title, int x, int y, int width, int height) {
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
}
