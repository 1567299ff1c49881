// Varnholt World: an interactive 3D test world for one user at a desktop.
#include "app/Application.h"
#include "app/Toolkit.h"

#include <GL/freeglut.h>

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    theApplication = new Application();
    theApplication->windowX = 50;
    theApplication->windowY = 50;
    theApplication->screenWidth = toolkitScreenWidth();
    theApplication->screenHeight = toolkitScreenHeight();
    theApplication->run();
    return 0;  // never reached: the main loop does not return
}
