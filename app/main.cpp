// Varnholt World: an interactive 3D test world for one user at a desktop.
#include "app/Application.h"
#include "platform/Toolkit.h"

#include <GL/freeglut.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build keeps the leak checker off: it cannot see the GL
// driver's module and would report the driver's long-lived allocations, and
// ours are never released by design. Memory errors still end the program.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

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
