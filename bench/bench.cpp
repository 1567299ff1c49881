// Benchmark: the real frame path in a real window, the per-object reference
// and the batched pass side by side, interleaved in one process and window.
//
// Run from the folder that holds the textures, under any X display:
//   cd build/textures && ../bench/varnholt-bench [--csv]
// --csv prints one row per case: case,objects,per_object_ms,fast_ms,ratio.
// --first-frame-per-object draws the first frame the per-object way, to
// compare the first frame of two runs.
// --only SECTION runs the start-up and that one section: frames, floor,
// picks, corner, drags, delete, window, index, allocations, sizes (the
// start-up view at 1024x768, 1920x1080 and 3840x2160, textures off and on)
// or callgrind (each case's frames counted apart; bench/callgrind.sh runs it
// under valgrind and prints instructions per frame).
// --first-swap starts up, draws the first frame and exits, for counting the
// instructions up to the first swap.
#include "app/Application.h"
#include "camera/Camera.h"
#include "input/InputController.h"
#include "menus/RadialMenu.h"
#include "objects/Bounds.h"
#include "objects/SceneObject.h"
#include "platform/Toolkit.h"
#include "world/World.h"

#include <GL/freeglut.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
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

const std::size_t objectCounts[] = {1000, 10000, 100000, 1000000};
// Past this many objects the per-object reference is not measured: one of
// its frames of a million objects would take a quarter of a minute.
constexpr std::size_t referenceLimit = 100000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median, p90;
};

Figures summarise(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

// One case measured both ways: wall-clock and the calling thread's share.
struct Comparison {
    Figures perObject, fast;
    Figures perObjectThread, fastThread;
};

// The two ways in the order the tables give them: the reference, then the batched.
const bool perObjectWay[2] = {true, false};

bool csv = false;
bool firstFramePerObject = false;
const char* onlySection = nullptr;  // null: every section
bool firstSwapOnly = false;

// A negative figure: not measured, left blank.
void printComparison(const char* what, std::size_t objects, double perObject, double fast) {
    const double ratio = fast > 0.0 ? perObject / fast : 0.0;
    if (perObject < 0.0) {
        if (csv)
            std::printf("%s,%zu,,%.3f,\n", what, objects, fast);
        else
            std::printf("| %-20s | %7zu | %9s | %8.2f | %7s |\n", what, objects, "", fast, "");
        return;
    }
    if (csv)
        std::printf("%s,%zu,%.3f,%.3f,%.2f\n", what, objects, perObject, fast, ratio);
    else
        std::printf("| %-20s | %7zu | %9.2f | %8.2f | %6.1f× |\n", what, objects, perObject, fast,
                    ratio);
}

void printTableHead(const char* title) {
    if (csv)
        return;
    std::printf("\n## %s\n\n| %-20s | %7s | %9s | %8s | %7s |\n|---|---|---|---|---|\n", title,
                "case", "objects", "per object", "batched", "ratio");
}

// ---- the world under test ----

// The square that the copies past the reference's limit are made of.
SceneObject* pattern = nullptr;

// Deletes an object that has left the world, and its marker list unless it
// shares the pattern's.
void discard(SceneObject* o) {
    if (!pattern || o->markerList != pattern->markerList)
        glDeleteLists(o->markerList, 1);
    delete o;
}

// Grows or shrinks the world to `count` squares on the same kind of grid.
// Past the reference's limit the squares are copies of one, sharing its
// marker list, rather than a million lists compiled one by one; they draw
// and pick through the program's own path all the same.
void setObjectCount(World* world, Camera* camera, std::size_t count) {
    // The start-up squares' texture, kept for a world that a delete emptied.
    static GLuint texture = world->objects.empty() ? 0 : world->objects.front()->texture;
    // What leaves the world is deleted, so the process's peak is what its
    // largest world takes rather than the sum of every section's worlds.
    while (world->objects.size() > count) {
        SceneObject* o = world->objects.back();
        world->objects.pop_back();
        discard(o);
    }
    for (std::size_t i = world->objects.size(); i < count; ++i) {
        const float x = 8.0f * (i % 100), y = 10.0f, z = 5.0f * (i / 10);
        SceneObject* o;
        if (i < referenceLimit) {
            o = new SceneObject(x, y, z, camera, texture);
        } else {
            if (!pattern)
                pattern = new SceneObject(0.0f, y, 0.0f, camera, texture);
            o = new SceneObject(*pattern);
            o->x = x, o->z = z;
        }
        o->baseRed = o->baseGreen = o->baseBlue = o->red = o->green = o->blue = 0.99f;
        world->addObject(o);
    }
}

// Over the grid, so the objects are in view.
void aimOverTheGrid(Camera* camera) {
    camera->x = -200.0f;
    camera->y = 150.0f;
    camera->z = 250.0f;
    camera->yaw = 0.0f;
    camera->pitch = -20.0f;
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

// The first `count` objects selected, grown, grabbed at the window centre and
// dragged a little to the right, as CTRL and the mouse would leave them.
void startDrag(Application* app, std::size_t count, float size) {
    World* world = app->world;
    InputController* input = app->input;
    count = std::min(count, world->objects.size());
    input->selection.assign(world->objects.begin(), world->objects.begin() + count);
    for (SceneObject* o : input->selection) {
        o->size = size;
        o->red = 1.0f, o->green = o->blue = 0.5f;
        o->grabWinX = toolkitWindowWidth() / 2;
        o->grabWinY = toolkitWindowHeight() / 2;
        o->dragStartX = o->x;
        o->dragStartZ = o->z;
        o->grabPending = true;
    }
    input->dragX = toolkitWindowWidth() / 2 + 5;
    input->dragY = toolkitWindowHeight() / 2;
    input->dragging = true;
}

void endDrag(Application* app) {
    InputController* input = app->input;
    input->dragging = false;
    input->tick();
    for (SceneObject* o : input->selection) {
        o->size = 3.0f;
        o->red = o->baseRed, o->green = o->baseGreen, o->blue = o->baseBlue;
    }
    input->selection.clear();
}

// ---- measurements ----

// Processor time of the calling thread alone: the part of a frame spent
// issuing GL calls, apart from the driver's rasteriser threads.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

double lastFrameThreadMs = 0.0;

double timeFrame(Application* app, bool tick) {
    if (tick)
        app->input->tick();
    const double threadStart = threadMilliseconds();
    auto start = Clock::now();
    app->display();
    glFinish();
    lastFrameThreadMs = threadMilliseconds() - threadStart;
    return millisecondsSince(start);
}

// Frames drawn both ways in turn, in short runs so that each run starts from
// its own way's driver state, after a warm-up frame of each run.
// Without the reference, only the batched way; its figures read -1.
Comparison compareFrames(Application* app, int frames, bool tick, bool reference = true) {
    World* world = app->world;
    std::vector<double> times[2] = {{-1.0}, {}}, threadTimes[2] = {{-1.0}, {}};
    if (reference)
        times[0].clear(), threadTimes[0].clear();
    const int run = std::min(frames, 5);
    for (int done = 0; done < frames; done += run) {
        for (int way = reference ? 0 : 1; way < 2; ++way) {
            world->objectPass.perObject = perObjectWay[way];
            for (int i = -1; i < run; ++i) {
                double ms = timeFrame(app, tick);
                if (i >= 0) {
                    times[way].push_back(ms);
                    threadTimes[way].push_back(lastFrameThreadMs);
                }
            }
        }
    }
    world->objectPass.perObject = false;
    return {summarise(times[0]), summarise(times[1]), summarise(threadTimes[0]),
            summarise(threadTimes[1])};
}

// Serves the pick request written into the world, with the camera's view.
double timeRequestedPick(Application* app) {
    World* w = app->world;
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

// A band between two corners, toolkit pixels.
double timeBandPick(Application* app, int x1, int y1, int x2, int y2) {
    World* w = app->world;
    w->pickRubberBand = true;
    w->pickX = x1, w->pickY = y1;
    w->pickX2 = x2, w->pickY2 = y2;
    return timeRequestedPick(app);
}

// The pick pass alone, as the next render pass would run it: a click at the
// window's centre or a band over the whole window.
double timePick(Application* app, bool rubberBand) {
    if (rubberBand)
        return timeBandPick(app, 0, 0, toolkitWindowWidth() - 1, toolkitWindowHeight() - 1);
    World* w = app->world;
    w->pickRubberBand = false;
    w->pickX = toolkitWindowWidth() / 2;
    w->pickY = toolkitWindowHeight() / 2;
    w->pickSize = 1;
    return timeRequestedPick(app);
}

Comparison comparePicks(Application* app, bool rubberBand, int repeats, bool reference = true) {
    World* world = app->world;
    std::vector<double> times[2] = {{-1.0}, {}};
    if (reference)
        times[0].clear();
    for (int i = -1; i < repeats; ++i) {
        for (int way = reference ? 0 : 1; way < 2; ++way) {
            world->objectPass.perObject = perObjectWay[way];
            double ms = timePick(app, rubberBand);
            if (i >= 0)  // the first pass of a size warms the driver's select path
                times[way].push_back(ms);
        }
    }
    world->objectPass.perObject = false;
    return {summarise(times[0]), summarise(times[1]), {}, {}};
}

// ---- the report's sections ----

Application* startApplication(int& argc, char** argv) {
    auto startUp = Clock::now();
    glutInit(&argc, argv);
    theApplication = new Application();
    Application* app = theApplication;
    app->screenWidth = toolkitScreenWidth();
    app->screenHeight = toolkitScreenHeight();
    app->aspect = static_cast<double>(app->screenWidth) / app->screenHeight;
    toolkitOpenWindow("Varnholt World", 0, 0, app->screenWidth, app->screenHeight);
    app->startUp();
    double startUpMs = millisecondsSince(startUp);
    auto textureStart = Clock::now();
    app->world->loadTextures();
    double textureMs = millisecondsSince(textureStart);
    app->lastFpsClock = toolkitClockMs();
    app->world->objectPass.perObject = firstFramePerObject;
    auto firstFrameStart = Clock::now();
    app->display();
    glFinish();
    double firstFrameMs = millisecondsSince(firstFrameStart);
    if (firstSwapOnly) {
        CALLGRIND_DUMP_STATS_AT("to the first swap");
        std::exit(0);
    }
    app->world->objectPass.perObject = false;
    // Let the window map and report its size like the main loop would.
    for (int i = 0; i < 10; ++i)
        glutMainLoopEvent();
    toolkitNoteWindowSize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (!csv) {
        std::printf("## Start-up (ms)\n\n| step | ms |\n|---|---|\n");
        std::printf("| window, GL state and world (1000 objects, doc.raw) | %.1f |\n", startUpMs);
        std::printf("| sky box and ground textures with mipmaps | %.1f |\n", textureMs);
        std::printf("| first frame (%s) | %.1f |\n", firstFramePerObject ? "per object" : "batched",
                    firstFrameMs);
    }
    return app;
}

void reportFrames(Application* app) {
    printTableHead("Frame (ms, view over the grid)");
    for (std::size_t count : objectCounts) {
        setObjectCount(app->world, app->camera, count);
        aimOverTheGrid(app->camera);
        const bool reference = count <= referenceLimit;
        int frames =
            count > referenceLimit ? 30 : (count >= 50000 ? 6 : (count >= 10000 ? 20 : 60));
        Comparison c = compareFrames(app, frames, false, reference);
        printComparison("frame median", count, c.perObject.median, c.fast.median);
        printComparison("frame p90", count, c.perObject.p90, c.fast.p90);
        // The calling thread's share: the pass and the GL calls, apart from
        // the rasteriser threads, which a loaded machine delays the most.
        printComparison("frame calls", count, c.perObjectThread.median, c.fastThread.median);
    }
}

// What a frame costs whatever its objects, in turns: the clear and the swap
// alone (the driver's own round of its threads and the copy to the X
// server), a frame of an empty world (sky box, ground, decoration,
// statistics) and a frame of 1000 objects, all with the batched pass.
void reportFloor(Application* app) {
    World* world = app->world;
    setObjectCount(world, app->camera, 1000);
    aimOverTheGrid(app->camera);
    std::deque<SceneObject*> kept;
    auto clearAndSwap = [] {
        auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
        glFinish();
        return millisecondsSince(start);
    };
    auto emptyWorld = [&] {
        kept.assign(world->objects.begin(), world->objects.end());
        world->objects.clear();
        double ms = timeFrame(app, false);
        world->objects.assign(kept.begin(), kept.end());
        return ms;
    };
    auto thousand = [&] { return timeFrame(app, false); };
    const struct {
        const char* name;
        std::size_t objects;
        std::function<double()> time;
    } cases[] = {{"clear and swap only", 0, clearAndSwap},
                 {"empty world frame", 0, emptyWorld},
                 {"1000 objects frame", 1000, thousand}};
    std::vector<double> times[3];
    for (int done = 0; done < 60; done += 5)
        for (int c = 0; c < 3; ++c)
            for (int i = -1; i < 5; ++i) {
                double ms = cases[c].time();
                if (i >= 0)
                    times[c].push_back(ms);
            }
    if (!csv)
        std::printf("\n## Floor of a frame (ms, batched pass)\n\n| case | objects | median | p90 "
                    "|\n|---|---|---|---|\n");
    for (int c = 0; c < 3; ++c) {
        Figures f = summarise(times[c]);
        if (csv)
            std::printf("%s,%zu,,%.3f,\n", cases[c].name, cases[c].objects, f.median);
        else
            std::printf("| %s | %zu | %.2f | %.2f |\n", cases[c].name, cases[c].objects, f.median,
                        f.p90);
    }
}

// The window size answered by a server round trip, then from the reshape
// report, with the batched pass.
void reportWindowSize(Application* app) {
    if (csv)
        return;
    setObjectCount(app->world, app->camera, 1000);
    aimOverTheGrid(app->camera);
    auto frames = [&] {
        std::vector<double> times;
        for (int i = -5; i < 60; ++i) {
            double ms = timeFrame(app, false);
            if (i >= 0)
                times.push_back(ms);
        }
        return summarise(times);
    };
    toolkitForgetWindowSize();
    Figures asked = frames();
    toolkitNoteWindowSize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    Figures reported = frames();
    std::printf(
        "\n## Window size (ms per frame, 1000 objects, batched pass)\n\n"
        "| size | median | p90 |\n|---|---|---|\n"
        "| asked of the X server | %.2f | %.2f |\n| from the reshape report | %.2f | %.2f |\n",
        asked.median, asked.p90, reported.median, reported.p90);
}

void reportPicks(Application* app) {
    printTableHead("Pick pass (ms, median, view over the grid)");
    for (std::size_t count : objectCounts) {
        setObjectCount(app->world, app->camera, count);
        aimOverTheGrid(app->camera);
        const bool reference = count <= referenceLimit;
        int repeats = count >= 50000 && reference ? 3 : 7;
        Comparison click = comparePicks(app, false, repeats, reference);
        printComparison("click pick", count, click.perObject.median, click.fast.median);
        Comparison band = comparePicks(app, true, repeats, reference);
        printComparison("band pick", count, band.perObject.median, band.fast.median);
    }
}

// A band over a small part of a large world: what the band holds, not what
// the world holds, sets the cost.
void reportSmallBand(Application* app) {
    printTableHead("Band over a corner of the window (ms, median)");
    World* w = app->world;
    for (std::size_t count : objectCounts) {
        setObjectCount(w, app->camera, count);
        aimOverTheGrid(app->camera);
        const bool reference = count <= referenceLimit;
        std::vector<double> times[2] = {{-1.0}, {}};
        if (reference)
            times[0].clear();
        for (int i = -1; i < 3; ++i) {
            for (int way = reference ? 0 : 1; way < 2; ++way) {
                w->objectPass.perObject = perObjectWay[way];
                double ms = timeBandPick(app, 0, toolkitWindowHeight() - 100, 100,
                                         toolkitWindowHeight() - 1);
                if (i >= 0)
                    times[way].push_back(ms);
            }
        }
        w->objectPass.perObject = false;
        printComparison("corner band pick", count, summarise(times[0]).median,
                        summarise(times[1]).median);
    }
}

void reportDrags(Application* app) {
    printTableHead("Dragging (ms per frame, median, with a move request every tick)");
    setObjectCount(app->world, app->camera, 1000);
    aimOverTheGrid(app->camera);
    startDrag(app, 100, 3.0f);
    Comparison small = compareFrames(app, 20, true);
    endDrag(app);
    printComparison("100 dragged", 1000, small.perObject.median, small.fast.median);
    printComparison("100 dragged, calls", 1000, small.perObjectThread.median,
                    small.fastThread.median);
    startDrag(app, 1000, 100.0f);
    Comparison grown = compareFrames(app, 3, true);
    // A click while the grown grids are still up: the selection pass draws
    // the dragged objects' grids too.
    Comparison grownClick = comparePicks(app, false, 2);
    endDrag(app);
    printComparison("1000 grown to 100", 1000, grown.perObject.median, grown.fast.median);
    printComparison("grown, calls", 1000, grown.perObjectThread.median, grown.fastThread.median);
    printComparison("grown, click pick", 1000, grownClick.perObject.median, grownClick.fast.median);
}

// Collecting a band over everything into the selection and deleting it:
// the input side of a large selection, with the batched pass.
void reportBandAndDelete(Application* app) {
    if (csv)
        return;
    std::printf("\n## Rubber band over everything, then DEL (ms, batched pass)\n\n");
    std::printf("| objects | pick pass | collect into the selection | delete tick | selected |\n"
                "|---|---|---|---|---|\n");
    World* world = app->world;
    Camera* camera = app->camera;
    InputController* input = app->input;
    for (std::size_t count : {1000u, 10000u, 100000u}) {
        setObjectCount(world, camera, count);
        packUnderTheCamera(world, camera);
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
        const std::vector<SceneObject*> deleted(input->selection.begin(), input->selection.end());
        input->deleteRequested = true;
        auto deleteStart = Clock::now();
        input->updateObjects();
        double deleteMs = millisecondsSince(deleteStart);
        // The tick only unlinks them; the next size builds its world anew.
        input->selection.clear();
        for (SceneObject* o : deleted)
            discard(o);
        std::printf("| %zu | %.2f | %.2f | %.2f | %zu |\n", count, pickMs, collectMs, deleteMs,
                    selected);
    }
}

// The index's own cost per change, in microseconds: squares added on the
// grid's next rows, moved a cell's width and back, grown and shrunk, and
// deleted newest first, in a world of each size.
void reportIndex(Application* app) {
    if (!csv)
        std::printf("\n## Object index (µs per change)\n\n| objects | add | move | grow | "
                    "delete |\n|---|---|---|---|---|\n");
    World* world = app->world;
    const std::size_t changes = 1000;
    for (std::size_t count : objectCounts) {
        setObjectCount(world, app->camera, count);
        const SceneObject& pattern = *world->objects.front();
        std::vector<SceneObject*> added;
        added.reserve(changes);
        for (std::size_t i = 0; i < changes; ++i) {
            added.push_back(new SceneObject(pattern));
            added.back()->x = 8.0f * (i % 100);
            added.back()->z = 5.0f * ((count + i) / 10);
        }
        auto start = Clock::now();
        for (SceneObject* o : added)
            world->addObject(o);
        const double addUs = millisecondsSince(start) * 1000.0 / changes;
        start = Clock::now();
        for (int round = 0; round < 5; ++round)
            for (SceneObject* o : added) {
                o->x = o->x + 32.0f;
                o->x = o->x - 32.0f;
            }
        const double moveUs = millisecondsSince(start) * 1000.0 / (10.0 * changes);
        start = Clock::now();
        for (int round = 0; round < 5; ++round)
            for (SceneObject* o : added) {
                o->size = 3.5f;
                o->size = 3.0f;
            }
        const double growUs = millisecondsSince(start) * 1000.0 / (10.0 * changes);
        start = Clock::now();
        for (auto o = added.rbegin(); o != added.rend(); ++o)
            world->removeObject(*o);
        const double deleteUs = millisecondsSince(start) * 1000.0 / changes;
        for (SceneObject* o : added)
            delete o;  // copies: they share the pattern's marker list
        if (csv) {
            std::printf("index add us,%zu,,%.3f,\n", count, addUs);
            std::printf("index move us,%zu,,%.3f,\n", count, moveUs);
            std::printf("index grow us,%zu,,%.3f,\n", count, growUs);
            std::printf("index delete us,%zu,,%.3f,\n", count, deleteUs);
        } else {
            std::printf("| %zu | %.3f | %.3f | %.3f | %.3f |\n", count, addUs, moveUs, growUs,
                        deleteUs);
        }
    }
}

void reportAllocations(Application* app) {
    World* world = app->world;
    setObjectCount(world, app->camera, 1000);
    aimOverTheGrid(app->camera);
    world->addMenu(buildDemoMenu(toolkitWindowWidth() / 2, toolkitWindowHeight() / 2));
    world->setCursor(100, 100, 75.0f, 0, 0, 0, 0.1f, "cursor");
    for (int i = 0; i < 10; ++i)
        app->display();
    long before = allocationCount.load();
    const int frames = 100;
    for (int i = 0; i < frames; ++i)
        app->display();
    const double perFrame = static_cast<double>(allocationCount.load() - before) / frames;
    if (csv)
        std::printf("allocations per frame,1000,,%.2f,\n", perFrame);
    else
        std::printf("\n## Heap allocations per steady-state frame\n\n%.2f allocations per frame "
                    "(batched pass, with the demo menu and the cursor disc)\n",
                    perFrame);
}

// The window asked to `width` x `height`; true once the toolkit reports that
// size, after a bounded wait for the X server (a window manager may refuse).
bool resizeWindow(int width, int height) {
    glutReshapeWindow(width, height);
    for (int i = 0; i < 2000; ++i) {
        glutMainLoopEvent();
        if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) {
            toolkitNoteWindowSize(width, height);
            // The reshape callback has set the viewport and the projection.
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The start-up view's frame at each window size, textures off and on: wall
// time and the calling thread's share (the pass, the GL calls and, with
// LP_NUM_THREADS=0, the rasterising too).
void reportSizes(Application* app) {
    const struct { int width, height; } sizes[] = {{1024, 768}, {1920, 1080}, {3840, 2160}};
    World* world = app->world;
    setObjectCount(world, app->camera, 1000);
    const CameraPose startView = cameraStartPose;
    const int oldWidth = glutGet(GLUT_WINDOW_WIDTH), oldHeight = glutGet(GLUT_WINDOW_HEIGHT);
    if (!csv)
        std::printf("\n## Frame by window size (ms, start-up view, 1000 objects)\n\n"
                    "| size | textures | wall median | wall p90 | thread median |\n"
                    "|---|---|---|---|---|\n");
    for (const auto& size : sizes) {
        if (!resizeWindow(size.width, size.height)) {
            std::fprintf(stderr, "varnholt-bench: the window did not become %dx%d\n", size.width,
                         size.height);
            continue;
        }
        for (bool textures : {false, true}) {
            world->texturesEnabled = textures;
            app->camera->setPose(startView);
            std::vector<double> wall, thread;
            for (int i = -3; i < 30; ++i) {
                const double ms = timeFrame(app, false);
                if (i >= 0)
                    wall.push_back(ms), thread.push_back(lastFrameThreadMs);
            }
            const Figures w = summarise(wall), t = summarise(thread);
            char name[64];
            std::snprintf(name, sizeof name, "%dx%d textures %s", size.width, size.height,
                          textures ? "on" : "off");
            if (csv)
                std::printf("%s wall,1000,,%.3f,\n%s thread,1000,,%.3f,\n", name, w.median, name,
                            t.median);
            else
                std::printf("| %d×%d | %s | %.2f | %.2f | %.2f |\n", size.width, size.height,
                            textures ? "on" : "off", w.median, w.p90, t.median);
        }
    }
    world->texturesEnabled = false;
    resizeWindow(oldWidth, oldHeight);
}

// ---- instructions per frame, under callgrind ----

// Each case's frames counted apart: the counters zeroed after its warm-up
// frames (the first of a state compiles its shaders) and dumped under the
// case's name after its measured ones, so callgrind.sh divides one dump's
// total by the frame count in its name. Outside valgrind the requests do
// nothing and the frames merely run.
void countFrames(const char* name, int frames, const std::function<void()>& frame) {
    for (int i = 0; i < 3; ++i)
        frame();
    glFinish();
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i)
        frame();
    glFinish();
    char dump[160];
    std::snprintf(dump, sizeof dump, "%s / %d frames", name, frames);
    CALLGRIND_DUMP_STATS_AT(dump);
    if (!csv)
        std::printf("counted: %s\n", dump);
}

// The frame at the cost of its parts: the whole frame in the start-up view
// and with textures on, beside the clear and swap alone and beside the sky
// box, the ground, the objects and the overlay each drawn alone.
void reportCallgrind(Application* app) {
    World* world = app->world;
    Camera* camera = app->camera;
    const CameraPose startView = camera->pose();
    const std::deque<SceneObject*> all(world->objects.begin(), world->objects.end());
    const int frames = 4;
    auto whole = [app] { app->display(); };
    auto clearAndSwap = [] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
    };
    // One part of the 3D pass with the frame's own view and state around it.
    auto part = [camera](const std::function<void()>& draw) {
        return [camera, draw] {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glPushMatrix();
            camera->apply();
            draw();
            glPopMatrix();
            glutSwapBuffers();
        };
    };
    auto sky = part([world] { world->drawSkyBox(); });
    auto ground = part([world] {
        glDisable(GL_LIGHTING);
        world->drawGround();
        glEnable(GL_LIGHTING);
    });
    // As the plain frame draws it: its grey is the clear's, so only its depth.
    auto groundDepth = part([world] {
        glDisable(GL_LIGHTING);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        world->drawGround();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_LIGHTING);
    });
    auto objects = part(
        [world] { world->objectPass.drawFrame(world->objects, Frustum::fromCurrentMatrices()); });
    auto overlay = [app] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0.0f, 0.0f, 0.0f);
        drawHudText(20.0f, 20.0f, "Object Count: 1000");
        drawHudText(20.0f, 50.0f, "FPS: 60");
        app->world->renderOverlays();
        glutSwapBuffers();
    };
    CALLGRIND_START_INSTRUMENTATION;
    countFrames("clear and swap", frames, clearAndSwap);
    for (bool textures : {false, true}) {
        world->texturesEnabled = textures;
        camera->setPose(startView);
        const std::string suffix = textures ? ", textures on" : "";
        countFrames(("start-up view" + suffix).c_str(), frames, whole);
        countFrames(("sky box alone" + suffix).c_str(), frames, sky);
        countFrames(("ground alone" + suffix).c_str(), frames, ground);
        if (!textures)
            countFrames("ground alone, depth only", frames, groundDepth);
        countFrames(("objects alone" + suffix).c_str(), frames, objects);
        world->objects.clear();
        countFrames(("empty world" + suffix).c_str(), frames, whole);
        world->objects.assign(all.begin(), all.end());
    }
    world->texturesEnabled = false;
    countFrames("overlay alone", frames, overlay);
    CALLGRIND_STOP_INSTRUMENTATION;
}

const struct Section {
    const char* name;
    void (*report)(Application*);
} sections[] = {
    {"frames", reportFrames},     {"floor", reportFloor},        {"picks", reportPicks},
    {"corner", reportSmallBand},  {"drags", reportDrags},        {"delete", reportBandAndDelete},
    {"window", reportWindowSize}, {"index", reportIndex},        {"allocations", reportAllocations},
    {"sizes", reportSizes},       {"callgrind", reportCallgrind}};

bool runs(const Section& section) {
    return !onlySection || std::strcmp(onlySection, section.name) == 0;
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "Usage: varnholt-bench [--csv] [--first-frame-per-object] [--first-swap]\n"
                      "                     [--only SECTION]\n"
                      "\n"
                      "Times the real frame path in a real window, the per-object reference\n"
                      "against the batched pass, and prints the figures. Run it from the folder\n"
                      "that holds the textures, under any X display.\n"
                      "\n"
                      "Options:\n"
                      "  --csv                     one row per case: "
                      "case,objects,per_object_ms,fast_ms,ratio\n"
                      "  --first-frame-per-object  draw the first frame the per-object way, to\n"
                      "                            compare the first frame of two runs\n"
                      "  --first-swap              start up, draw the first frame and exit (for\n"
                      "                            callgrind.sh: instructions to the first swap)\n"
                      "  --only SECTION            the start-up and that one section:");
    for (const Section& section : sections)
        std::fprintf(out, " %s", section.name);
    std::fprintf(out, "\n"
                      "  --help                    print this and exit\n");
}

// The options into the settings above; -1 to go on and measure, else the
// exit status. Anything not understood is refused before a window opens,
// rather than half an hour of measuring with a setting quietly dropped.
int parseArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--csv") == 0) {
            csv = true;
        } else if (std::strcmp(argv[i], "--first-swap") == 0) {
            firstSwapOnly = true;
        } else if (std::strcmp(argv[i], "--first-frame-per-object") == 0) {
            firstFramePerObject = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            onlySection = argv[++i];
        } else {
            std::fprintf(stderr, "varnholt-bench: %s \"%s\"\n",
                         std::strcmp(argv[i], "--only") == 0 ? "no section after"
                                                             : "unknown option",
                         argv[i]);
            printUsage(stderr);
            return 2;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows appear as they are measured
    if (int status = parseArguments(argc, argv); status >= 0)
        return status;
    if (onlySection && std::none_of(std::begin(sections), std::end(sections), runs)) {
        std::fprintf(stderr, "varnholt-bench: no section \"%s\"; the sections are", onlySection);
        for (const Section& section : sections)
            std::fprintf(stderr, " %s", section.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (csv)
        std::printf("case,objects,per_object_ms,fast_ms,ratio\n");
    Application* app = startApplication(argc, argv);
    for (const Section& section : sections)
        if (runs(section))
            section.report(app);
    return 0;
}
