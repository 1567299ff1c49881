// Benchmark: the real frame path in a real window, printed as a table.
//
// Run from the folder that holds the textures, under any X display:
//   cd build/textures && ../bench/varnholt-bench
#include "app/Application.h"
#include "platform/Toolkit.h"
#include "camera/Camera.h"
#include "input/InputController.h"
#include "menus/RadialMenu.h"
#include "objects/SceneObject.h"
#include "world/World.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// Heap allocations, counted for the steady-state frame.
static std::atomic<long> allocationCount{0};
void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    std::abort();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct FrameFigures {
    double median, p90;
};

FrameFigures summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

// Grows or shrinks the world to `count` squares on the same kind of grid.
void setObjectCount(World* world, Camera* camera, std::size_t count) {
    GLuint texture = world->objects.empty() ? 0 : world->objects.front()->texture;
    while (world->objects.size() > count)
        world->objects.pop_back();
    for (std::size_t i = world->objects.size(); i < count; ++i) {
        auto* o = new SceneObject(8.0f * (i % 100), 10.0f, 5.0f * (i / 10), camera, texture);
        o->baseRed = o->baseGreen = o->baseBlue = o->red = o->green = o->blue = 0.99f;
        world->addObject(o);
    }
}

// Packs the objects into a square-ish block that one view from straight above
// holds whole, so a rubber band over the window takes every one of them.
void packUnderTheCamera(World* world, Camera* camera) {
    const std::size_t columns = 320;
    const float spacing = 2.0f;
    for (std::size_t i = 0; i < world->objects.size(); ++i) {
        world->objects[i]->x = spacing * static_cast<float>(i / columns);
        world->objects[i]->z = spacing * static_cast<float>(i % columns);
        world->objects[i]->y = 10.0f;
    }
    const float rows = static_cast<float>((world->objects.size() + columns - 1) / columns);
    camera->x = spacing * rows / 2.0f;
    camera->y = 1000.0f;
    camera->z = spacing * columns / 2.0f;
    camera->yaw = 0.0f;
    camera->pitch = -89.9f;
}

FrameFigures timeFrames(Application* app, int frames, bool tick) {
    std::vector<double> times;
    for (int i = 0; i < frames + 5; ++i) {
        if (tick)
            app->input->tick();
        auto start = Clock::now();
        app->display();
        glFinish();
        if (i >= 5)
            times.push_back(millisecondsSince(start));
    }
    return summarise(times);
}

// The pick pass alone, as the next render pass would run it.
double timePick(Application* app, bool rubberBand) {
    World* w = app->world;
    w->pickRubberBand = rubberBand;
    w->pickX = rubberBand ? 0 : toolkitWindowWidth() / 2;
    w->pickY = rubberBand ? 0 : toolkitWindowHeight() / 2;
    w->pickSize = 1;
    w->pickX2 = toolkitWindowWidth() - 1;
    w->pickY2 = toolkitWindowHeight() - 1;
    w->pickRequested = true;
    glPushMatrix();
    app->camera->apply();
    std::streambuf* old = std::cout.rdbuf(nullptr);  // the summary lines are not the point here
    auto start = Clock::now();
    w->pick();
    glFinish();
    double ms = millisecondsSince(start);
    std::cout.rdbuf(old);
    glPopMatrix();
    w->pickedObjects.clear();
    return ms;
}

void printRow(const std::string& what, std::size_t objects, FrameFigures f) {
    std::printf("| %-34s | %7zu | %8.2f | %8.2f | %7.1f |\n", what.c_str(), objects, f.median,
                f.p90, 1000.0 / f.median);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows appear as they are measured
    auto startUp = Clock::now();
    glutInit(&argc, argv);
    theApplication = new Application();
    Application* app = theApplication;
    app->screenWidth = toolkitScreenWidth();
    app->screenHeight = toolkitScreenHeight();
    app->aspect = static_cast<double>(app->screenWidth) / app->screenHeight;
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(app->screenWidth, app->screenHeight);
    glutCreateWindow("Varnholt World");
    app->initGl();
    double windowMs = millisecondsSince(startUp);
    auto worldStart = Clock::now();
    app->createWorld();
    double worldMs = millisecondsSince(worldStart);
    app->lights->apply();
    auto textureStart = Clock::now();
    app->world->loadTextures();
    double textureMs = millisecondsSince(textureStart);
    theInputController = app->input;
    app->lastFpsClock = toolkitClockMs();
    auto firstFrameStart = Clock::now();
    app->display();
    glFinish();
    double firstFrameMs = millisecondsSince(firstFrameStart);
    // Let the window map and report its size like the main loop would.
    for (int i = 0; i < 10; ++i)
        glutMainLoopEvent();

    std::printf("## Start-up (ms)\n\n| step | ms |\n|---|---|\n");
    std::printf("| window and GL state | %.1f |\n| world construction (1000 objects, doc.raw) | %.1f |\n",
                windowMs, worldMs);
    std::printf("| sky box and ground textures with mipmaps | %.1f |\n| first frame | %.1f |\n\n",
                textureMs, firstFrameMs);

    World* world = app->world;
    Camera* camera = app->camera;
    // Aim over the grid so the objects are in view.
    camera->x = -200.0f;
    camera->y = 150.0f;
    camera->z = 250.0f;
    camera->yaw = 0.0f;
    camera->pitch = -20.0f;

    std::printf("## Frame (ms per frame, %dx%d)\n\n", toolkitWindowWidth(), toolkitWindowHeight());
    std::printf("| %-34s | %7s | %8s | %8s | %7s |\n", "case", "objects", "median", "p90", "fps");
    std::printf("|---|---|---|---|---|\n");

    // The window size answered by a server round trip, then from the reshape report.
    world->texturesEnabled = false;
    setObjectCount(world, camera, 1000);
    toolkitForgetWindowSize();
    FrameFigures asked = timeFrames(app, 100, false);
    toolkitNoteWindowSize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    FrameFigures reported = timeFrames(app, 100, false);
    printRow("size asked of the X server", 1000, asked);
    printRow("size from the reshape report", 1000, reported);

    for (std::size_t count : {1000u, 10000u, 50000u}) {
        setObjectCount(world, camera, count);
        int frames = count >= 50000 ? 20 : 100;
        world->texturesEnabled = false;
        printRow("textures off", count, timeFrames(app, frames, false));
        world->texturesEnabled = true;
        printRow("textures on", count, timeFrames(app, frames, false));
        world->texturesEnabled = false;
        world->addMenu(buildDemoMenu(toolkitWindowWidth() / 2, toolkitWindowHeight() / 2));
        printRow("demo menu open", count, timeFrames(app, frames, false));
        world->removeMenu("test");
        // 100 objects dragged: selected, grabbed, with a move request every tick.
        InputController* input = app->input;
        input->selection.assign(world->objects.begin(), world->objects.begin() + 100);
        for (SceneObject* o : input->selection) {
            o->grabWinX = toolkitWindowWidth() / 2;
            o->grabWinY = toolkitWindowHeight() / 2;
            o->dragStartX = o->x;
            o->dragStartZ = o->z;
            o->grabPending = true;
        }
        input->dragX = toolkitWindowWidth() / 2 + 5;
        input->dragY = toolkitWindowHeight() / 2;
        input->dragging = true;
        printRow("100 objects dragged", count, timeFrames(app, frames, true));
        input->dragging = false;
        input->tick();
        input->selection.clear();
    }

    std::printf("\n## Pick pass (ms)\n\n| objects | click | rubber band over the window |\n|---|---|---|\n");
    for (std::size_t count : {1000u, 10000u, 50000u}) {
        setObjectCount(world, camera, count);
        timePick(app, true);  // the first pass of a size warms the driver's select path
        std::printf("| %zu | %.2f | %.2f |\n", count, timePick(app, false), timePick(app, true));
    }

    std::printf("\n## Rubber band over everything, then DEL (ms)\n\n");
    std::printf("| objects | pick pass | collect into the selection | delete tick | selected |\n|---|---|---|---|---|\n");
    for (std::size_t count : {1000u, 10000u, 100000u}) {
        setObjectCount(world, camera, count);
        packUnderTheCamera(world, camera);
        InputController* input = app->input;
        double pickMs = timePick(app, true);
        world->pickRubberBand = true;
        world->pickRequested = true;
        glPushMatrix();
        camera->apply();
        std::streambuf* old = std::cout.rdbuf(nullptr);
        world->pick();
        std::cout.rdbuf(old);
        glPopMatrix();
        input->awaitingPick = true;
        auto collectStart = Clock::now();
        input->collectPicks();
        double collectMs = millisecondsSince(collectStart);
        std::size_t selected = input->selection.size();
        input->deleteRequested = true;
        auto deleteStart = Clock::now();
        input->updateObjects();
        double deleteMs = millisecondsSince(deleteStart);
        std::printf("| %zu | %.2f | %.2f | %.2f | %zu |\n", count, pickMs, collectMs, deleteMs,
                    selected);
    }

    std::printf("\n## Heap allocations per steady-state frame\n\n");
    setObjectCount(world, camera, 1000);
    camera->x = -200.0f;
    camera->y = 150.0f;
    camera->z = 250.0f;
    camera->pitch = -20.0f;
    world->addMenu(buildDemoMenu(toolkitWindowWidth() / 2, toolkitWindowHeight() / 2));
    world->setCursor(100, 100, 75.0f, 0, 0, 0, 0.1f, "cursor");
    for (int i = 0; i < 10; ++i)
        app->display();
    long before = allocationCount.load();
    const int frames = 100;
    for (int i = 0; i < frames; ++i)
        app->display();
    std::printf("%.2f allocations per frame (with the demo menu and the cursor disc)\n",
                static_cast<double>(allocationCount.load() - before) / frames);
    return 0;
}
