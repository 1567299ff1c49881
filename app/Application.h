// Application: the root of the process. It creates the window and its GL
// state, owns every long-lived object, registers the toolkit callbacks, runs
// the 16 ms timer and composes each frame.
#pragma once

#include "camera/Camera.h"

#include <cstddef>
#include <cstdint>
#include <string>

class World;
class InputController;
class ViewContext;

// The two directional lights.
class LightRig {
public:
    float ambient[4];  // both lights
    float diffuse0[4];
    float diffuse1[4];
    float specular0[4];
    float specular1[4];
    float position0[4];  // w = 0: directional, scene coordinates
    float position1[4];

    LightRig();
    void apply();  // configures and enables lighting and both lights
};

class Application {
public:
    // owned; created by run() and never freed
    LightRig* lights = nullptr;
    Camera* camera = nullptr;
    World* world = nullptr;
    InputController* input = nullptr;
    ViewContext* viewContext = nullptr;
    // window
    int screenWidth = 0;  // pixels; also the initial window width
    int screenHeight = 0;
    int windowX = 50;
    int windowY = 50;
    // The frame's clear colour, where the sky box is drawn over it.
    static constexpr float clearColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // projection: the scene's perspective, with the window's aspect
    double aspect = 1.0;  // replaced at every reshape
    double nearPlane = scenePerspective.nearPlane;
    double farPlane = scenePerspective.farPlane;
    double fieldOfView = scenePerspective.fieldOfView;  // vertical, degrees
    // animation and statistics
    float decorationAngle = 0.0f;   // degrees, 0 <= angle < 360
    int timerInterval = 16;         // milliseconds
    std::uint32_t frameCount = 0;   // wraps
    float framesPerSecond = 0.0f;   // average over the last 50 frames
    std::int64_t lastFpsClock = 0;  // milliseconds
    // visibility: frames are drawn only while someone can see them
    bool windowShown = true;  // the toolkit's status: false while hidden or fully covered
    bool windowHiddenByDesktop = false;  // minimised, or on a desktop not shown
    bool windowVisible = true;           // shown and not hidden by the desktop: frames are drawn
    std::int64_t hiddenSinceMs = 0;      // milliseconds, when it was last hidden
    // largest window the GL can draw (GL_MAX_VIEWPORT_DIMS); read by initGl
    int maxDrawWidth = 0;  // pixels, 0 until read
    int maxDrawHeight = 0;
    bool windowOversized = false;  // larger than that; a resize is asked for

    void run();  // start-up and main loop; never returns
    // Everything start-up does once a window and its GL context exist, but
    // the scenery textures: shared by the program, the benchmark and the tests.
    void startUp();
    void initGl();       // GL state and callback registrations
    void createWorld();  // camera, world, lights, input; needs a GL context
    void reshape(int width, int height);
    void onWindowStatus(int status);         // GLUT_HIDDEN, GLUT_FULLY_COVERED, ... _RETAINED
    void onDesktopVisibility(bool visible);  // what the window manager does, read each tick
    void followVisibility();                 // gives up or resumes the idle loop
    bool drawsFrames() const;                // visible, and no larger than the GL can draw
    bool windowFitsNow();                    // asks the X server; false after asking back
    void onTimer();
    void display();       // composeFrame, then swap
    void composeFrame();  // the whole frame into the back buffer
    void updateFps();
    void drawDecoration();
};

extern Application* theApplication;

// Window text in 18-point Helvetica at (x, y), pixels from the bottom-left,
// in the current colour.
void drawHudText(float x, float y, const char* text);

// A float as a default-formatted stream writes it: six significant digits.
std::string formatNumber(float value);
// The same text after `prefix`, into `line`, allocating nothing; cut short
// where `line` ends. Returns `line`.
constexpr std::size_t hudLineLength = 64;
const char* formatHudLine(char (&line)[hudLineLength], const char* prefix, float value);
