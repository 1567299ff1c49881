// Driver probe: small GL cases that tell a fault of the GL driver or its
// display path apart from one of the program. Each row is a renderer (as
// the GL tests run them, plus llvmpipe without its LLVM vertex stage); each
// case prints what it found. A driver fault is a finding, not a failure:
// the probe fails only when a control case, which every sound driver draws,
// comes out wrong, since then it cannot tell anything.
//
//   driver_probe ROW        ROW: llvmpipe, llvmpipe-nollvm, softpipe

#include "tests/Renderers.h"
#include "tests/e2e/E2eSupport.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// As in every program that loads the GL driver: the leak checker cannot see
// the driver's module and takes its long-lived allocations for ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

using Colour = std::array<int, 3>;
constexpr int size = 64;
constexpr Colour clearColour = {255, 255, 255};
constexpr int tolerance = 3;

struct Row {
    const char* name;
    std::vector<std::string> environment;
};

std::vector<Row> rows() {
    std::vector<Row> table;
    for (const Renderer& renderer : renderers)
        table.push_back({renderer.name, renderer.environment});
    // llvmpipe's rasteriser with the plain C vertex stage: where llvmpipe
    // alone goes wrong, this row says whether its LLVM vertex code is to blame.
    table.push_back({"llvmpipe-nollvm", {"GALLIUM_DRIVER=llvmpipe", "DRAW_USE_LLVM=0"}});
    return table;
}

bool near(const Colour& a, const Colour& b) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > tolerance)
            return false;
    return true;
}

std::string text(const Colour& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
           ")";
}

Colour centre() {
    unsigned char p[4] = {};
    glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

void begin() {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
}

// A unit-sized square facing the viewer, `scale` times smaller in its own
// coordinates and scaled back up by the modelview.
void square(float scale) {
    glScalef(scale, scale, scale);
    float h = 0.5f / scale;
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-h, -h, 0);
    glVertex3f(h, -h, 0);
    glVertex3f(h, h, 0);
    glVertex3f(-h, h, 0);
    glEnd();
}

void light() {
    const GLfloat zero[] = {0, 0, 0, 1}, white[] = {1, 1, 1, 1}, front[] = {0, 0, 1, 0};
    const GLfloat material[] = {0.2f, 0.8f, 0.4f, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_POSITION, front);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
    glEnable(GL_NORMALIZE);
}

Colour drawPlain() {
    begin();
    glColor3ub(40, 80, 160);
    square(1);
    return centre();
}

Colour drawLit(float scale) {
    begin();
    light();
    square(scale);
    return centre();
}

int failures = 0;
void control(const char* what, const Colour& got, const Colour& expected) {
    bool ok = near(got, expected);
    std::printf("%s %s: %s, expected %s\n", ok ? "ok" : "not ok", what, text(got).c_str(),
                text(expected).c_str());
    failures += ok ? 0 : 1;
}

// The lit square drawn after glScalef(8) must come out as the one drawn
// without it: GL_NORMALIZE undoes the scale in the normal.
void probeScaledNormal() {
    Colour plain = drawPlain();
    control("control: an unlit square", plain, {40, 80, 160});
    Colour lit = drawLit(1);
    control("control: a lit square with GL_NORMALIZE", lit, {51, 204, 102});
    Colour scaled = drawLit(8);
    if (near(scaled, lit))
        std::printf(
            "finding: a lit square with GL_NORMALIZE after glScalef(8) is drawn as without it\n");
    else if (near(scaled, clearColour))
        std::printf("finding: DRIVER FAULT: a lit square with GL_NORMALIZE after glScalef(8) is "
                    "not drawn at all (the vertex stage drops it)\n");
    else
        std::printf("finding: DRIVER FAULT: a lit square with GL_NORMALIZE after glScalef(8) is "
                    "drawn %s, without the scale %s\n",
                    text(scaled).c_str(), text(lit).c_str());
}

// Black at alpha rising across the window over every grey: how far the
// driver's blending lands from the exact value. Drivers round alike only
// to within this, so two of them may differ by the sum of theirs.
void probeBlending() {
    begin();
    for (int y = 0; y < size; ++y) {
        glColor3ub(GLubyte(y * 4), GLubyte(y * 4), GLubyte(y * 4));
        glRectf(-1, -1 + 2.0f * y / size, 1, -1 + 2.0f * (y + 1) / size);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Alpha from 0 at the left edge to 1 at the right, interpolated as the
    // marker diamonds' is.
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0);
    glVertex2f(-1, -1);
    glColor4f(0, 0, 0, 1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glColor4f(0, 0, 0, 0);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_BLEND);
    std::vector<unsigned char> p(size * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    double largest = 0;
    int beyondRounding = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double exact = y * 4 * (1 - (x + 0.5) / size);
            double distance = std::abs(p[(y * size + x) * 4] - exact);
            largest = std::max(largest, distance);
            beyondRounding += distance > 1 ? 1 : 0;
        }
    std::printf("finding: blending black over grey, %d pixels: up to %.2f/255 from the exact "
                "value, %d of them more than 1/255\n",
                size * size, largest, beyondRounding);
}

int lastXError = 0;
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

bool exposed = false;
void onDisplay() { exposed = true; }

// What the X server shows of the window against what GL read back: a
// client whose pixel bytes are in another order than the server takes them
// shows red and green swapped and the padding byte as blue.
void probeDisplayPath() {
    const Colour drawn = {200, 100, 50};
    Display* display = glXGetCurrentDisplay();
    Window window = glXGetCurrentDrawable();
    XSetErrorHandler(recordXError);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Colour seen = {-1, -1, -1};
    Colour read = {-1, -1, -1};
    while (std::chrono::steady_clock::now() < deadline) {
        glutMainLoopEvent();
        begin();
        glClearColor(drawn[0] / 255.0f, drawn[1] / 255.0f, drawn[2] / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        read = centre();
        glutSwapBuffers();
        glFinish();
        XSync(display, False);
        lastXError = 0;
        XImage* image = XGetImage(display, window, size / 2, size / 2, 1, 1, AllPlanes, ZPixmap);
        XSync(display, False);
        if (image && !lastXError) {
            unsigned long p = XGetPixel(image, 0, 0);
            auto channel = [p](unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    ++shift;
                }
                return int((p >> shift) & mask);
            };
            seen = {channel(image->red_mask), channel(image->green_mask),
                    channel(image->blue_mask)};
        }
        if (image)
            XDestroyImage(image);
        // Until the window manager has put it up, the screen shows something else.
        if (near(seen, read) || (near({seen[1], seen[0], read[2]}, read)))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    control("control: glReadPixels of a cleared back buffer", read, drawn);
    // The end-to-end tests' screen reader must see what GL drew, driver
    // fault or not.
    XScreen screen;
    std::string error;
    if (screen.open(error)) {
        Screenshot shot = screen.grab();
        int x = 0, y = 0, w = 0, h = 0;
        Rgb got = {-1, -1, -1};
        if (screen.windowGeometry(window, x, y, w, h) && x + size / 2 < shot.width &&
            y + size / 2 < shot.height)
            got = shot.at(x + size / 2, y + size / 2);
        control("control: the end-to-end tests' screenshot", {got[0], got[1], got[2]}, read);
    } else {
        control(("control: the end-to-end tests' screen reader: " + error).c_str(), {-1, -1, -1},
                read);
    }
    const char* order = ImageByteOrder(display) == LSBFirst ? "little-endian" : "big-endian";
    unsigned one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    const char* client = first ? "little-endian" : "big-endian";
    if (near(seen, read))
        std::printf("finding: the screen shows what GL drew (%s client, %s X server)\n", client,
                    order);
    else if (near({seen[1], seen[0], read[2]}, read))
        std::printf("finding: DRIVER FAULT: the screen shows red and green swapped and blue from "
                    "the padding byte: %s for %s (%s client, %s X server)\n",
                    text(seen).c_str(), text(read).c_str(), client, order);
    else
        std::printf("finding: the screen shows %s for %s; the window was never seen whole\n",
                    text(seen).c_str(), text(read).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const Row* row = nullptr;
    std::vector<Row> table = rows();
    for (const Row& candidate : table)
        if (argc == 2 && std::strcmp(argv[1], candidate.name) == 0)
            row = &candidate;
    if (!row) {
        std::fprintf(stderr, "usage: driver_probe ROW (ROW: ");
        for (const Row& candidate : table)
            std::fprintf(stderr, "%s%s", candidate.name,
                         &candidate == &table.back() ? ")\n" : ", ");
        return 2;
    }
    // Mesa reads these when the first context is made.
    for (const std::string& setting : row->environment) {
        size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    glutInitWindowSize(size, size);
    glutCreateWindow("driver probe");
    glutDisplayFunc(onDisplay);
    // The window is drawn into once it is on the screen.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!exposed && std::chrono::steady_clock::now() < deadline)
        glutMainLoopEvent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::printf("driver probe, row %s: GL_RENDERER %s\n", row->name, renderer ? renderer : "none");
    // A row whose driver is not installed here is skipped, not probed on
    // whatever Mesa fell back to.
    std::string driver = row->environment.front().substr(std::strlen("GALLIUM_DRIVER="));
    if (!renderer || std::strncmp(renderer, driver.c_str(), driver.size()) != 0) {
        std::printf("skipped: %s is not installed here\n", driver.c_str());
        return 77;
    }
    probeScaledNormal();
    probeBlending();
    probeDisplayPath();
    std::fflush(stdout);
    return failures ? 1 : 0;
}
