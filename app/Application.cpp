// Application: start-up, the GL baseline, the toolkit callbacks, the timer
// and the frame.
#include "app/Application.h"

#include "app/SunDirection.h"
#include "platform/Toolkit.h"
#include "camera/Camera.h"
#include "input/InputController.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <cmath>

Application* theApplication = nullptr;

namespace {

// Toolkit callbacks: plain functions that hand each event to the one
// application or input controller.
void displayCallback() { theApplication->display(); }
void reshapeCallback(int width, int height) {
    toolkitNoteWindowSize(width, height);
    theApplication->reshape(width, height);
}
void timerCallback(int) { theApplication->onTimer(); }
void mouseCallback(int button, int state, int x, int y) {
    theInputController->onMouseButton(button, state, x, y);
}
void passiveMotionCallback(int x, int y) { theInputController->onMouseMove(x, y); }
void motionCallback(int x, int y) { theInputController->onMouseDrag(x, y); }
void keyboardCallback(unsigned char key, int x, int y) {
    theInputController->onKeyDown(key, x, y);
}
void keyboardUpCallback(unsigned char key, int x, int y) {
    theInputController->onKeyUp(key, x, y);
}
void specialCallback(int key, int x, int y) { theInputController->onSpecialKeyDown(key, x, y); }
void specialUpCallback(int key, int x, int y) { theInputController->onSpecialKeyUp(key, x, y); }

} // namespace

LightRig::LightRig()
    : ambient{0.1f, 0.1f, 0.1f, 1.0f}, diffuse0{0.9f, 0.9f, 0.9f, 1.0f},
      diffuse1{0.1f, 0.1f, 0.11f, 1.0f}, specular0{0.8f, 0.8f, 0.8f, 1.0f},
      specular1{0.1f, 0.1f, 0.1f, 1.0f}, position0{sunDirectionX, sunDirectionY, sunDirectionZ, 0.0f},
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
    nearPlane = 1.0;
    farPlane = 100000.0;
    fieldOfView = 45.0;
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowPosition(windowX, windowY);
    glutInitWindowSize(screenWidth, screenHeight);
    glutCreateWindow("Varnholt World");
    startUp();
    world->loadTextures();
    glutFullScreen();
    timerInterval = 16;
    glutTimerFunc(timerInterval, timerCallback, 0);
    lastFpsClock = toolkitClockMs();
    glutMainLoop();
}

void Application::startUp() {
    initGl();
    createWorld();
    lights->apply();
    decorationAngle = 0.0f;
    theInputController = input;
}

// The GL state that every other routine relies on, listed once.
void Application::initGl() {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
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

    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
}

void Application::createWorld() {
    camera = new Camera(0.0f, 20.0f, 0.0f, 0.0f, -30.0f);
    camera->fieldOfView = static_cast<float>(fieldOfView);
    camera->steerRate = 0.05f;
    world = new World(camera);
    lights = new LightRig();
    viewContext = new ViewContext{world, camera};
    input = new InputController(viewContext);
}

void Application::reshape(int width, int height) {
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
    display();
}

void Application::onTimer() {
    // Re-arm first, so the period runs from tick start to tick start.
    glutTimerFunc(timerInterval, timerCallback, 0);
    input->tick();
    decorationAngle = decorationAngle + 1.5f;
    if (decorationAngle >= 360.0f)
        decorationAngle = 0.0f;
}
