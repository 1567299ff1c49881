// End-to-end test support: the real program as a child process, the X
// display it runs on (screenshots of the root window, window geometry, the
// pointer), xdotool as the only source of input, and the camera projection
// the scenarios use to find objects on the screen.
#pragma once

// The program's own start pose, perspective and pi: the scenarios predict
// where it draws with the very values it draws with.
#include "camera/Camera.h"

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// Xlib's display, declared here so that its macros stay out of the tests.
struct _XDisplay;
using XWindowId = unsigned long;

// A command run without a shell, bounded in time.
struct CommandResult {
    bool timedOut = false;
    int status = -1;     // exit status, -1 when it did not exit normally
    std::string output;  // its standard output
};
CommandResult runCommand(const std::vector<std::string>& argv, double timeoutSeconds);

// Polls `condition` every `intervalSeconds` until it holds or the deadline
// passes; true when it held.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds,
               double intervalSeconds = 0.03);

void sleepSeconds(double seconds);

// A folder of its own under `parent` (made where missing) for this run of
// a test program, named by its start and process id so that no run's
// pictures overwrite another's; "" when it cannot be made.
std::string runFolder(const std::string& parent);

using Rgb = std::array<int, 3>;

// A picture of the whole screen, rows from the top.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    Rgb at(int x, int y) const;
    // Mean colour of the pixels in [x0, x1) x [y0, y1), clipped to the picture.
    std::array<double, 3> mean(int x0, int y0, int x1, int y1) const;
    // Writes a PPM and, where ImageMagick is at hand, a PNG next to it.
    void save(const std::string& path) const;
};

// A rectangle of screen pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Share of the pixels outside `excluded` whose channels differ by more than
// `tolerance` between two pictures of the same size.
double differingShare(const Screenshot& a, const Screenshot& b,
                      const std::vector<PixelRect>& excluded, int tolerance);

class XScreen {
public:
    _XDisplay* display = nullptr;
    XWindowId root = 0;
    int width = 0;
    int height = 0;

    bool open(std::string& error);
    ~XScreen();

    // The screen's picture; or one window's, where the root window has none
    // (XWayland draws no root window).
    Screenshot grab(XWindowId window = 0);
    // Absolute position and size of a window; false when it is gone.
    bool windowGeometry(XWindowId window, int& x, int& y, int& w, int& h);
    // Asks the window manager to put a window in or out of full screen.
    void setFullScreen(XWindowId window, bool on);
    void resize(XWindowId window, int w, int h);
    // The largest size a window asks the window manager to keep it to
    // (WM_NORMAL_HINTS); false when it names none.
    bool largestSize(XWindowId window, int& w, int& h);
    // A window of our own over the whole screen, above everything, or 0.
    XWindowId cover();
    void uncover(XWindowId cover);
    // The window of process `pid` titled `title`, or 0 while there is none;
    // a window that names no process counts by its title.
    XWindowId findWindow(pid_t pid, const std::string& title);
    // An ordinary window of another client, which the window manager
    // manages and can give the focus to; uncover() takes it away.
    XWindowId otherWindow(int x, int y, int w, int h);
};

// Deadlines of the waits every test of the real program shares, seconds:
// generous, as the tests run side by side, the sanitizer build draws
// slowly, and a machine may have two busy cores.
constexpr double windowDeadline = 60;      // for the program's window
constexpr double fullScreenDeadline = 60;  // for its full screen
constexpr double reactionDeadline = 30;    // for a reaction to one input
constexpr double flightDeadline = 60;      // for a flight to land
constexpr double quietDeadline = 40;       // for an unseen window to stop drawing
// For an X session of tools/x-session.sh: past its own patience of 90 s a try.
constexpr double sessionDeadline = 300;
// The screens of the desktop matrix and the keyboard table: a size the
// window is not created at, and not 1024x768, which a window left at its
// first size could pass for.
inline const char* const desktopScreenSize = "1280x800";

// How the program's standard descriptors are laid out at its start.
struct Descriptors {
    std::vector<int> closed;    // these of 0, 1, 2 are closed
    bool stdoutToPipe = false;  // standard output into a pipe the test reads
    bool pipeFull = false;      // and that pipe already full when the program starts
    std::string stdoutFile;     // else standard output to this file, when named (/dev/full)
    long fileSizeLimit = -1;    // bytes a file may grow to (as ulimit -f sets), when not -1
    std::vector<std::string> environment;  // NAME=value settings added to the program's
    std::vector<std::string> arguments;    // the program's command line after its name
};

// The program under test, started in a working folder with its standard
// output and error going to files of their own (or as `Descriptors` say).
class Program {
public:
    pid_t pid = -1;
    std::string stdoutPath;
    std::string stderrPath;
    int stdoutPipe = -1;  // the read end, with Descriptors::stdoutToPipe

    bool start(const std::string& binary, const std::string& workDir, std::string& error,
               const Descriptors& descriptors = {});
    // Reads the pipe up to the end of its first line; "" when none came in time.
    std::string readPipeLine(double timeoutSeconds);
    void closePipe();                 // the reader goes, as `| head -1` does
    double cpuSeconds();              // user and system time so far, -1 when unknown
    std::string output() const;       // standard output so far
    std::string errorOutput() const;  // standard error so far
    bool running();
    // Waits for the process to end; true with its wait status when it did.
    bool waitExit(double timeoutSeconds, int& waitStatus);
    void kill();
    ~Program();
};

// The program's window, looked for from the test's own connection until
// `deadlineSeconds`: a tool's search would need a client slot of its own,
// and a window manager may be reparenting the window meanwhile, which ends
// a tool's search. 0 when none came or the program ended first; `seen` then
// says which, with the program's standard error.
XWindowId waitForProgramWindow(XScreen& screen, Program& program, double deadlineSeconds,
                               std::string& seen);

// Where a scene point lands on the screen, seen from a camera pose:
// toolkit coordinates (pixels from
// the top-left corner), as the program's own view and perspective put it.
struct ScreenPoint {
    double x, y;
    bool inFront;  // beyond the near plane
};
ScreenPoint projectToScreen(const CameraPose& pose, double px, double py, double pz, int width,
                            int height);

// One of the thousand squares as start-up lays them out.
struct SquareLayout {
    double x, y, z, size;
};
SquareLayout squareAt(int index);
constexpr int squareCount = 1000;

// A square's extent on the screen when it faces the camera (its plane is
// parallel to the picture plane), in toolkit coordinates.
struct ScreenBox {
    double x0, y0, x1, y1;
    bool inFront;
    double centreX() const { return (x0 + x1) / 2; }
    double centreY() const { return (y0 + y1) / 2; }
};
ScreenBox squareOnScreen(const CameraPose& pose, int index, int width, int height);

// The squares a pick region touches, with the region in GL window
// coordinates (origin bottom-left) as the program hands it to the pick
// matrix; `ambiguous` when a square's edge lies within a pixel or so of the
// region's, where rounding decides.
struct PickPrediction {
    std::vector<int> hits;
    bool ambiguous = false;
};
PickPrediction predictPick(const CameraPose& pose, double centreX, double centreY, double w,
                           double h, int width, int height);
