// Application: start-up, the GL baseline, the toolkit callbacks, the timer
// and the frame.
// glBlendFuncSeparate is OpenGL 1.4, which Mesa's library exports; its prototype
// sits behind this switch in the headers.
#define GL_GLEXT_PROTOTYPES
#include "app/Application.h"

#include "app/SunDirection.h"
#include "camera/Camera.h"
#include "input/InputController.h"
#include "platform/Toolkit.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

Application* theApplication = nullptr;

namespace {

// Toolkit callbacks: plain functions that hand each event to the one
// application or input controller.
// Expose events still arrive while no frame is wanted; they draw nothing.
// The idle loop draws through the same door, so every frame, posted or idle,
// passes the window check.
void displayCallback() {
    Application* app = theApplication;
    if (app->drawsFrames() && app->windowFitsNow())
        app->display();
}
void reshapeCallback(int width, int height) {
    toolkitNoteWindowSize(width, height);
    theApplication->reshape(width, height);
}
void windowStatusCallback(int status) { theApplication->onWindowStatus(status); }
void timerCallback(int) { theApplication->onTimer(); }
void mouseCallback(int button, int state, int x, int y) {
    theInputController->onMouseButton(button, state, x, y);
}
void passiveMotionCallback(int x, int y) { theInputController->onMouseMove(x, y); }
void motionCallback(int x, int y) { theInputController->onMouseDrag(x, y); }
void keyboardCallback(unsigned char key, int x, int y) { theInputController->onKeyDown(key, x, y); }
void keyboardUpCallback(unsigned char key, int x, int y) { theInputController->onKeyUp(key, x, y); }
void specialCallback(int key, int x, int y) { theInputController->onSpecialKeyDown(key, x, y); }
void specialUpCallback(int key, int x, int y) { theInputController->onSpecialKeyUp(key, x, y); }
// Can come as soon as the window exists, before the controller does.
void focusLostCallback() {
    if (theInputController)
        theInputController->onFocusLost();
}
void keyReleasedCallback(int keyCode) {
    if (theInputController)
        theInputController->releaseKeyCode(keyCode);
}

}  // namespace

LightRig::LightRig()
    : ambient{0.1f, 0.1f, 0.1f, 1.0f},
      diffuse0{0.9f, 0.9f, 0.9f, 1.0f},
      diffuse1{0.1f, 0.1f, 0.11f, 1.0f},
      specular0{0.8f, 0.8f, 0.8f, 1.0f},
      specular1{0.1f, 0.1f, 0.1f, 1.0f},
      position0{sunDirectionX, sunDirectionY, sunDirectionZ, 0.0f},
      position1{-50.0f, 50.0f, -100.0f, 0.0f} {}

void LightRig::apply() {
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular1);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

void Application::run() {
    aspect = static_cast<double>(screenWidth) / screenHeight;
    // Asked before the window exists, so that it is named full screen before
    // its first map and every window manager takes it over full screen at
    // once; asked later, some keep the frame or the place they made for a
    // window of the screen's size.
    toolkitFullScreen();
    // The name the desktop entry gives as its StartupWMClass.
    toolkitSetWindowClass("varnholt-world", "varnholt-world");
    toolkitOpenWindow("Varnholt World", windowX, windowY, screenWidth, screenHeight);
    toolkitWatchWindow();
    startUp();
    world->loadTextures();
    glutTimerFunc(timerInterval, timerCallback, 0);
    lastFpsClock = toolkitClockMs();
    glutMainLoop();
}

void Application::startUp() {
    initGl();
    createWorld();
    lights->apply();
    theInputController = input;
}

// The GL state that every other routine relies on, listed once.
void Application::initGl() {
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glEnable(GL_BLEND);
    // Blending leaves the frame's alpha at the clear colour's 1: on a visual
    // with alpha a compositor would show what lies behind the window through
    // every translucent marker, disc and menu.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // texture rows are tightly packed

    glutDisplayFunc(displayCallback);
    glutIdleFunc(displayCallback);
    glutReshapeFunc(reshapeCallback);
    glutMouseFunc(mouseCallback);
    glutPassiveMotionFunc(passiveMotionCallback);
    glutMotionFunc(motionCallback);
    glutKeyboardFunc(keyboardCallback);
    glutKeyboardUpFunc(keyboardUpCallback);
    glutSpecialFunc(specialCallback);
    glutSpecialUpFunc(specialUpCallback);
    glutWindowStatusFunc(windowStatusCallback);
    toolkitFocusLostFunc(focusLostCallback);
    toolkitKeyReleaseFunc(keyReleasedCallback);
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    maxDrawWidth = maxViewport[0];
    maxDrawHeight = maxViewport[1];
    // Named to the window manager as the window's largest size, so that it
    // holds every resize to what the GL can draw before the X server applies
    // it, and the driver never sees a larger window. The checks in reshape
    // and at each frame remain for a desktop without a window manager, or
    // with one that ignores the hint.
    toolkitLimitWindowSize(maxDrawWidth, maxDrawHeight);

    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

void Application::createWorld() {
    camera = new Camera(cameraStartPose);
    camera->fieldOfView = static_cast<float>(fieldOfView);
    camera->steerRate = Camera::programSteerRate;
    world = new World(camera);
    lights = new LightRig();
    viewContext = new ViewContext{world, camera};
    input = new InputController(viewContext);
}

void Application::reshape(int width, int height) {
    // A window beyond the largest viewport is asked back to the largest size
    // the GL allows, and no frame is drawn until it arrives: the driver sizes
    // its buffers from the window, not the viewport, and its rasteriser fails
    // on a window of 32766 x 32766.
    int allowedWidth = maxDrawWidth > 0 ? std::min(width, maxDrawWidth) : width;
    int allowedHeight = maxDrawHeight > 0 ? std::min(height, maxDrawHeight) : height;
    windowOversized = allowedWidth != width || allowedHeight != height;
    if (windowOversized)
        toolkitResizeWindow(allowedWidth, allowedHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A minimised window reports height 0: keep the last aspect rather than
    // hand GLU a division by zero.
    if (width > 0 && height > 0)
        aspect = static_cast<double>(width) / height;
    gluPerspective(fieldOfView, aspect, nearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    if (drawsFrames() && windowFitsNow())
        display();
}

// The driver sizes its buffers from the window on the X server at a frame's
// first drawing call, and the server can be ahead of the last reshape report,
// so a frame asks the server first. A window found beyond the largest
// viewport is handled as its report will be: asked back, and no frame.
bool Application::windowFitsNow() {
    if (maxDrawWidth <= 0)
        return true;
    int width = 0, height = 0;
    toolkitServerWindowSize(width, height);
    if (width <= maxDrawWidth && height <= maxDrawHeight)
        return true;
    reshape(width, height);
    return false;
}

bool Application::drawsFrames() const { return windowVisible && !windowOversized; }

void Application::onWindowStatus(int status) {
    windowShown = status != GLUT_HIDDEN && status != GLUT_FULLY_COVERED;
    followVisibility();
}

// Some window managers hide a window without telling GLUT: mutter
// keeps a minimised window mapped, i3 unmaps the frames of a desktop that is
// not shown.
void Application::onDesktopVisibility(bool visible) {
    windowHiddenByDesktop = !visible;
    followVisibility();
}

// Frames run back to back only while someone can see them: a window nobody
// can see gives up the idle loop, so the process sleeps between ticks, and
// the frame-rate figure leaves out the time it was away.
void Application::followVisibility() {
    bool visible = windowShown && !windowHiddenByDesktop;
    if (visible == windowVisible)
        return;
    windowVisible = visible;
    std::int64_t now = toolkitClockMs();
    if (!visible) {
        hiddenSinceMs = now;
        glutIdleFunc(nullptr);
        return;
    }
    lastFpsClock += now - hiddenSinceMs;
    glutIdleFunc(displayCallback);
    glutPostRedisplay();
}

void Application::onTimer() {
    // Re-arm first, so the period runs from tick start to tick start.
    glutTimerFunc(timerInterval, timerCallback, 0);
    // What the window manager does with the window is read and answered once
    // a tick: the timer runs whether frames are drawn or not, so a window
    // visible again resumes within one.
    toolkitTendWindow();
    onDesktopVisibility(toolkitWindowVisible());
    input->tick();
    decorationAngle = decorationAngle + 1.5f;
    if (decorationAngle >= 360.0f)
        decorationAngle = 0.0f;
}
