// End-to-end support: child processes, commands with a deadline, X screenshots
// and window queries, and the polling wait every scenario uses.
#include "tests/e2e/E2eSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// How close (pixels) a square's edge may come to a pick region's edge
// before rounding could decide whether GL counts it.
constexpr double pickEdgeMargin = 1.5;

// The result keeps its sign and fraction, so a deadline minus the present time turns zero or
// negative once the deadline has passed, which is what the loops below test for.
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double radians(double degrees) { return degrees * halfTurnRadians / 180.0; }

// Xlib's default error handler ends the process. This one stores the code and lets the test go on
// when a window vanishes between two requests. Errors arrive asynchronously, so a caller that
// wants the code must clear it, make its requests, call XSync and then read it.
int lastXError = 0;
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of zero. A file that cannot be opened gives an empty string.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool executableOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

}  // namespace

// Runs argv[0], looked up on PATH, and collects its stdout and stderr interleaved in one string.
// Reading goes on until every holder of the pipe's write end has closed it or the deadline passes.
// The status is set only for a child that exited by itself in time; a failed pipe or fork, a
// signal or a timeout leaves the result's initial status.
CommandResult runCommand(const std::vector<std::string>& argv, double timeoutSeconds) {
    CommandResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
    pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return result;
    }
    if (child == 0) {
        // Ends with the test, should the test itself be killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Both streams now refer to the pipe, so the original descriptors can go. Left open, they
        // would pass through exec as extra copies of the pipe ends.
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if exec failed. _exit skips the atexit handlers and stdio buffers copied
        // from the test, which exit would run and flush a second time. 127 is the shell's code for
        // a command not found.
        _exit(127);
    }
    // While the parent held its own write end, read would not report end of file and each command
    // would last until its deadline.
    close(pipeEnds[1]);
    Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(timeoutSeconds));
    char buffer[4096];
    for (;;) {
        double left = seconds(deadline - Clock::now());
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{pipeEnds[0], POLLIN, 0};
        // The added millisecond rounds up: with 0.4 ms left the cast gives 0, and poll(0) would
        // spin instead of waiting.
        int ready = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll that ran out goes back to the top, where the deadline check sets timedOut and
        // leaves the loop.
        if (ready <= 0)
            continue;
        ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    // The kill has to come before waitpid, which would otherwise block for as long as the overdue
    // child runs.
    if (result.timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!result.timedOut && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of zero,
// and once more after the last sleep. With a timeout of 1 and an interval of 0.4, a quick
// condition is tested at about 0, 0.4, 0.8 and 1.2 seconds before the wait gives up. A condition
// that blocks is not interrupted.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds,
               double intervalSeconds) {
    Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        sleepSeconds(intervalSeconds);
    }
}

// Makes one folder per process and remembers it: after the first success, later calls return the
// same folder whatever parent they pass. After a failure the result is empty and the next call
// tries again.
std::string runFolder(const std::string& parent) {
    static std::string made;
    if (!made.empty())
        return made;
    // Creates each missing ancestor in turn: "/a/b/c" makes "/a" and "/a/b" here and the whole
    // path just after. The search starts at 1 to pass over the leading slash. Results are ignored
    // because mkdir also fails for a folder that exists; the last mkdir shows whether the path is
    // usable.
    for (size_t slash = parent.find('/', 1); slash != std::string::npos;
         slash = parent.find('/', slash + 1))
        mkdir(parent.substr(0, slash).c_str(), 0755);
    mkdir(parent.c_str(), 0755);
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    // The process id keeps apart two runs that start within the same second.
    std::string folder = parent + "/" + stamp + "-" + std::to_string(getpid());
    if (mkdir(folder.c_str(), 0755) == 0)
        made = folder;
    return made;
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Pixels lie row by row, three bytes each: in an image 100 wide, (2, 1) starts at byte (100 + 2) *
// 3 = 306. There is no range check, so callers must keep x and y inside the image. The cast comes
// before the multiplication so that the product is not computed in int.
Rgb Screenshot::at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// The rectangle is half open, x1 and y1 being excluded, and is clipped to the image first. One
// that lies wholly outside gives zeros, which a caller cannot tell from black.
std::array<double, 3> Screenshot::mean(int x0, int y0, int x1, int y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    std::array<double, 3> sum{0, 0, 0};
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Rgb c = at(x, y);
            for (int k = 0; k < 3; ++k)
                sum[k] += c[k];
            ++count;
        }
    if (count > 0)
        for (double& s : sum)
            s /= static_cast<double>(count);
    return sum;
}

void Screenshot::save(const std::string& path) const {
    std::string ppm = path + ".ppm";
    {
        // The inner block closes the stream, and so flushes the file, before convert opens it. The
        // PPM stays on disk whether or not a PNG can be made from it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()),
                  static_cast<std::streamsize>(rgb.size()));
    }
    if (executableOnPath("convert"))
        runCommand({"convert", ppm, path + ".png"}, 20);
}

// Gives the share, from 0 to 1, of the pixels outside the excluded rectangles that differ. Images
// of different sizes count as wholly different, and if everything is excluded the share is 0.
double differingShare(const Screenshot& a, const Screenshot& b,
                      const std::vector<PixelRect>& excluded, int tolerance) {
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    long counted = 0;
    long differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool skip = false;
            for (const PixelRect& r : excluded)
                skip = skip || r.contains(x, y);
            if (skip)
                continue;
            ++counted;
            Rgb p = a.at(x, y);
            Rgb q = b.at(x, y);
            // A pixel counts once however many of its channels differ, hence the break. A
            // difference equal to the tolerance still passes: with a tolerance of 8, 8 is the same
            // and 9 differs.
            for (int k = 0; k < 3; ++k)
                if (std::abs(p[k] - q[k]) > tolerance) {
                    ++differing;
                    break;
                }
        }
    return counted > 0 ? static_cast<double>(differing) / static_cast<double>(counted) : 0.0;
}

bool XScreen::open(std::string& error) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        error = "DISPLAY is not set: these tests need an X server (Xvfb) with a window manager";
        return false;
    }
    display = XOpenDisplay(name);
    if (!display) {
        error = std::string("cannot reach the X server on DISPLAY=") + name;
        return false;
    }
    // The handler applies to the whole process, not just this connection. It is set before the
    // first request on a window, so that no later error reaches Xlib's default handler.
    XSetErrorHandler(recordXError);
    root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    // The screen size is read once here; grab and cover use it for their own dimensions.
    width = attributes.width;
    height = attributes.height;
    return true;
}

XScreen::~XScreen() {
    if (display)
        XCloseDisplay(display);
}

// Copies a screen-sized rectangle from the window, or from the root when window is 0. X refuses
// the request unless the rectangle fits inside a viewable window, so a window given here must be
// at least as large as the screen. A refusal returns the Screenshot as it was constructed, with no
// pixels copied into it.
Screenshot XScreen::grab(XWindowId window) {
    Screenshot shot;
    XImage* image = XGetImage(display, window ? window : root, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(static_cast<size_t>(width) * height * 3);
    // Counts the zero bits below a channel's mask, for example 16 for 0xff0000. Testing the mask
    // as well ends the loop for a mask of zero.
    auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    int redShift = shiftOf(image->red_mask);
    int greenShift = shiftOf(image->green_mask);
    int blueShift = shiftOf(image->blue_mask);
    // Mesa's display path hands a GL window's pixels to the X server in the
    // client's own byte order while labelling them with the server's: a
    // big-endian client on a little-endian server leaves them swapped on the
    // screen (red and green changed places, blue in the padding byte that
    // XGetPixel masks off). Where the orders differ, the pixels are read in
    // the client's order from the image's bytes, which still hold all four.
    const uint32_t one = 1;
    // A little-endian machine stores the 1 in the first byte, a big-endian one in the last.
    unsigned char firstByte = 0;
    std::memcpy(&firstByte, &one, 1);
    const int clientOrder = firstByte ? LSBFirst : MSBFirst;
    const bool inClientOrder = image->bits_per_pixel == 32 && image->byte_order != clientOrder;
    size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long p;
            if (inClientOrder) {
                // Rows may be padded, so each starts at a multiple of bytes_per_line and not of
                // width * 4. memcpy reads the word without needing it to be aligned.
                uint32_t word;
                std::memcpy(
                    &word, image->data + static_cast<size_t>(y) * image->bytes_per_line + 4 * x, 4);
                p = word;
            } else {
                p = XGetPixel(image, x, y);
            }
            shot.rgb[i++] = static_cast<unsigned char>((p & image->red_mask) >> redShift);
            shot.rgb[i++] = static_cast<unsigned char>((p & image->green_mask) >> greenShift);
            shot.rgb[i++] = static_cast<unsigned char>((p & image->blue_mask) >> blueShift);
        }
    XDestroyImage(image);
    return shot;
}

// Gives the window's position on the screen and its size without any frame. Returns false if the
// window has gone; w and h are then left as they were.
bool XScreen::windowGeometry(XWindowId window, int& x, int& y, int& w, int& h) {
    lastXError = 0;
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, window, &attributes);
    Window child;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to root coordinates instead.
    Bool translated = XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    // Brings in any error still on its way, so that lastXError covers both requests.
    XSync(display, False);
    if (!ok || !translated || lastXError != 0)
        return false;
    w = attributes.width;
    h = attributes.height;
    return true;
}

// Asks the window manager for the change through a client message to the root window. The two
// event masks are what deliver it to the manager. On return the X server has the request, but the
// manager may not have acted yet, so a caller has to wait for the new geometry.
void XScreen::setFullScreen(XWindowId window, bool on) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// A window manager may intercept this request and grant another size, or grant it later. XSync
// shows only that the server has processed the request.
void XScreen::resize(XWindowId window, int w, int h) {
    XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(display, False);
}

// Without size hints, or with hints that set no maximum, this returns false and leaves w and h
// alone.
bool XScreen::largestSize(XWindowId window, int& w, int& h) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied) || !(hints.flags & PMaxSize))
        return false;
    w = hints.max_width;
    h = hints.max_height;
    return true;
}

// Override-redirect keeps the window manager from framing, moving or restacking this window, so it
// lies over the whole screen exactly. The caller removes it with uncover.
XWindowId XScreen::cover() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

// Unlike cover, this is an ordinary window that the window manager handles, so it may be framed or
// placed elsewhere than asked.
XWindowId XScreen::otherWindow(int x, int y, int w, int h) {
    Window window =
        XCreateSimpleWindow(display, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            0, 0, WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, "e2e other window");
    XMapRaised(display, window);
    XSync(display, False);
    return window;
}

// Walks the whole tree: a window manager may have framed the window, and
// one that goes while it is walked only ends its branch (recordXError).
XWindowId XScreen::findWindow(pid_t pid, const std::string& title) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // A depth-first walk with its own stack. XQueryTree lists siblings from bottom to top and the
    // last is popped first, so of two windows that match under one parent, the upper one is found.
    std::vector<Window> pending{root};
    while (!pending.empty()) {
        Window current = pending.back();
        pending.pop_back();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Not every window manager leaves _NET_WM_PID on the window (wm2
        // takes it away): one without it is judged by its title alone.
        bool named = XGetWindowProperty(display, current, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                        &format, &count, &after, &data) == Success &&
                     data && format == 32 && count == 1;
        // Xlib returns format 32 items as unsigned long even where that is 64 bits wide, hence the
        // cast. The value has to be compared before data is freed below.
        bool ours =
            !named || *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
        if (data)
            XFree(data);
        char* name = nullptr;
        if (ours && XFetchName(display, current, &name) && name) {
            bool titled = title == name;
            XFree(name);
            if (titled)
                return current;
        }
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, current, &rootReturn, &parent, &children, &childCount) &&
            children) {
            pending.insert(pending.end(), children, children + childCount);
            XFree(children);
        }
    }
    return 0;
}

void XScreen::uncover(XWindowId cover) {
    XDestroyWindow(display, cover);
    XSync(display, False);
}

// Returns true once the fork has succeeded, which does not show that the binary ran. A failed
// setup step in the child appears later as exit code 126 and a failed exec as 127. Strings for the
// environment are built before the fork; the child redirects its streams, applies its limits and
// then calls exec.
bool Program::start(const std::string& binary, const std::string& workDir, std::string& error,
                    const Descriptors& descriptors) {
    // Under the build tree, where a test that crashes leaves them.
    char outTemplate[] = VARNHOLT_TEST_TMP_DIR "/e2e-stdout-XXXXXX";
    char errTemplate[] = VARNHOLT_TEST_TMP_DIR "/e2e-stderr-XXXXXX";
    int outFd = mkstemp(outTemplate);
    int errFd = mkstemp(errTemplate);
    if (outFd < 0 || errFd < 0) {
        error = "cannot create the output files";
        return false;
    }
    // mkstemp has replaced the X characters in the templates, so the real names can be copied only
    // now. output and errorOutput read these files and the destructor deletes them.
    stdoutPath = outTemplate;
    stderrPath = errTemplate;
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec, so no other child of the test keeps the reader alive.
    if (descriptors.stdoutToPipe && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = "cannot create the output pipe";
        return false;
    }
    // Filled through a non-blocking write end of the test's own, opened
    // apart from the one the program gets, so the program's stays blocking.
    if (descriptors.stdoutToPipe && descriptors.pipeFull) {
        // Opening the /proc entry creates a separate open file description with flags of its own.
        // A descriptor made with dup would share O_NONBLOCK with the program's end.
        std::string own = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
        int filler = open(own.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (filler < 0) {
            error = "cannot open the output pipe to fill it";
            return false;
        }
        // A non-blocking write of up to PIPE_BUF bytes, 4096 on Linux, either fits whole or fails,
        // so the block loop can stop with some room left. The single bytes take up the rest.
        const std::string block(4096, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        while (write(filler, "x", 1) > 0) {
        }
        close(filler);
    }
    // The program's environment, made before the fork: ours, with the
    // settings added in place of any of the same name.
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
        const std::string setting = *entry;
        // The name keeps its equals sign, so an added "PATHS=x" does not displace "PATH=y".
        const std::string name = setting.substr(0, setting.find('=') + 1);
        if (std::none_of(
                descriptors.environment.begin(), descriptors.environment.end(),
                [&](const std::string& added) { return added.compare(0, name.size(), name) == 0; }))
            settings.push_back(setting);
    }
    settings.insert(settings.end(), descriptors.environment.begin(), descriptors.environment.end());
    // These pointers refer to the strings inside settings, which must not grow or change from here
    // until exec.
    std::vector<char*> envp;
    for (std::string& setting : settings)
        envp.push_back(&setting[0]);
    envp.push_back(nullptr);
    pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // A test killed at its deadline takes the program with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Comes before the opens and exec below, so a relative stdoutFile or binary is resolved
        // from workDir. execve does not search PATH.
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        if (!descriptors.stdoutFile.empty()) {
            // There is no O_CREAT, so the file must exist already.
            int file = open(descriptors.stdoutFile.c_str(), O_WRONLY);
            if (file < 0)
                _exit(126);
            // Putting the file in outFd's place lets the shared dup2 below send stdout to it. With
            // stdoutToPipe set, the pipe wins and this has no effect.
            dup2(file, outFd);
            close(file);
        }
        dup2(descriptors.stdoutToPipe ? pipeEnds[1] : outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        close(outFd);
        close(errFd);
        if (descriptors.stdoutToPipe) {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
        // Done after the redirections, so the list may name 1 or 2 and the program then starts
        // without that stream.
        for (int fd : descriptors.closed)
            close(fd);
        // A negative value means no limit. getrlimit fills in the hard limit so that only the soft
        // one changes; a soft limit above the hard one is refused and ends the child with 126. The
        // limit lasts through exec.
        if (descriptors.fileSizeLimit >= 0) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(descriptors.fileSizeLimit);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        std::vector<std::string> words{binary};
        words.insert(words.end(), descriptors.arguments.begin(), descriptors.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(outFd);
    close(errFd);
    if (descriptors.stdoutToPipe) {
        // With the test's write end closed, readPipeLine can see end of file once the program has
        // finished.
        close(pipeEnds[1]);
        stdoutPipe = pipeEnds[0];
    }
    return true;
}

// Returns the next line with its newline, so a blank line is "\n" and differs from the empty
// string that stands for no pipe, end of file or timeout. Part of a line read before the deadline
// is dropped. It reads byte by byte so that nothing after the newline is taken from the next call.
std::string Program::readPipeLine(double timeoutSeconds) {
    std::string line;
    Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(timeoutSeconds));
    while (stdoutPipe >= 0 && (line.empty() || line.back() != '\n')) {
        double left = seconds(deadline - Clock::now());
        if (left <= 0)
            return "";
        pollfd p{stdoutPipe, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0)
            continue;
        char c;
        if (read(stdoutPipe, &c, 1) != 1)
            return "";
        line += c;
    }
    return line;
}

// With the reader gone, further writes by the program fail with EPIPE or raise SIGPIPE. Resetting
// to -1 lets the destructor call this again without closing a descriptor number that has been
// reused.
void Program::closePipe() {
    if (stdoutPipe >= 0)
        close(stdoutPipe);
    stdoutPipe = -1;
}

// User and system time used so far, or -1 when there is no process to ask about.
double Program::cpuSeconds() {
    std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the name, which ends at the last parenthesis.
    size_t nameEnd = stat.rfind(')');
    if (pid <= 0 || nameEnd == std::string::npos)
        return -1;
    // Skips the parenthesis and the space after it, so the first word read is field 3. Fields 14
    // and 15 are clock ticks: 150 and 50 at 100 ticks a second make 2 seconds.
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string field;
    double ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k)
        if (k == 14 || k == 15)  // utime, stime
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Holds the program's stdout only when start was given neither a pipe nor a stdoutFile, since
// either one takes the stream away from this file.
std::string Program::output() const { return readWholeFile(stdoutPath); }

std::string Program::errorOutput() const { return readWholeFile(stderrPath); }

// Finding the program ended also reaps it and discards its status, after which waitExit returns
// false. A test that needs the exit status must call waitExit without asking here first.
bool Program::running() {
    if (pid <= 0)
        return false;
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
        pid = -1;
        return false;
    }
    return true;
}

// waitStatus is the raw value from waitpid, to be read with WIFEXITED and its relatives. On a
// timeout the program runs on and pid is kept, so the caller may wait again or kill it.
bool Program::waitExit(double timeoutSeconds, int& waitStatus) {
    if (pid <= 0)
        return false;
    bool ended = waitUntil(
        [&] {
            pid_t done = waitpid(pid, &waitStatus, WNOHANG);
            return done == pid;
        },
        timeoutSeconds, 0.02);
    if (ended)
        pid = -1;
    return ended;
}

void Program::kill() {
    // The guard matters: kill with a pid of -1 signals every process the user may signal, and with
    // 0 the test's own process group.
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait needs no deadline. It also reaps the
    // process, after which the pid may be reused and has to be forgotten.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

Program::~Program() {
    kill();
    closePipe();
    if (!stdoutPath.empty())
        unlink(stdoutPath.c_str());
    if (!stderrPath.empty())
        unlink(stderrPath.c_str());
}

ScreenPoint projectToScreen(const CameraPose& pose, double px, double py, double pz, int width,
                            int height) {
    // The view: from the eye along (cos yaw cos pitch, sin pitch, sin yaw cos pitch), up +y.
    double yaw = radians(pose.yaw);
    double pitch = radians(pose.pitch);
    double f[3] = {std::cos(yaw) * std::cos(pitch), std::sin(pitch),
                   std::sin(yaw) * std::cos(pitch)};
    // The direction has length 1 already, apart from rounding.
    double fLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f)
        c /= fLength;
    // side = f x up, up = (0, 1, 0)
    double s[3] = {-f[2], 0.0, f[0]};
    // This length is the cosine of the pitch, so the pose must not look straight up or down, where
    // the side vector vanishes.
    double sLength = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    for (double& c : s)
        c /= sLength;
    // The camera's own up, side x f. With yaw and pitch 0, f is (1, 0, 0), side is (0, 0, 1) and
    // this is (0, 1, 0).
    double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    double d[3] = {px - pose.x, py - pose.y, pz - pose.z};
    double xe = s[0] * d[0] + s[1] * d[1] + s[2] * d[2];
    double ye = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
    double depth = f[0] * d[0] + f[1] * d[1] + f[2] * d[2];  // -z in eye space
    double aspect = static_cast<double>(width) / height;
    // The field of view is vertical, since only x is divided by the aspect ratio below. An angle
    // of 90 degrees would give a focal length of 1.
    double focal = 1.0 / std::tan(radians(scenePerspective.fieldOfView / 2));
    ScreenPoint p{0, 0, depth > scenePerspective.nearPlane};
    // At or behind the eye the division by depth has no meaning, so the point stays at 0, 0. A
    // point between the eye and the near plane is still projected, but inFront is false.
    if (depth <= 0)
        return p;
    // Normalised coordinates run from -1 to 1 and become pixels counted from the top left. At 800
    // by 600, xn = 0 gives x = 400 and yn = 0.5 gives y = 600 - 450 = 150.
    double xn = focal / aspect * xe / depth;
    double yn = focal * ye / depth;
    p.x = (xn + 1) / 2 * width;
    p.y = height - (yn + 1) / 2 * height;
    return p;
}

// x repeats every 100 squares and z moves on every 10, by integer division: index 123 gives x = 8
// * 23 = 184 and z = 5 * 12 = 60. y stays between 8 and 12.
SquareLayout squareAt(int index) {
    SquareLayout s;
    s.x = static_cast<float>(8 * (index % 100));
    s.y = static_cast<float>(2.0 * std::sin(static_cast<double>(index)) + 10.0);
    s.z = static_cast<float>(5 * (index / 10));
    s.size = 3.0;
    return s;
}

ScreenBox squareOnScreen(const CameraPose& pose, int index, int width, int height) {
    SquareLayout s = squareAt(index);
    // The box starts inside out, so the first corner sets all four bounds.
    ScreenBox box{1e30, 1e30, -1e30, -1e30, true};
    // Bit 0 of corner picks the side in x and bit 1 in y, so 0 to 3 visit all four corners. A
    // square centred on x = 0 with size 3 spans -1.5 to 1.5. One corner not past the near plane is
    // enough to clear inFront.
    for (int corner = 0; corner < 4; ++corner) {
        double cx = s.x + ((corner & 1) ? 0.5 : -0.5) * s.size;
        double cy = s.y + ((corner & 2) ? 0.5 : -0.5) * s.size;
        ScreenPoint p = projectToScreen(pose, cx, cy, s.z, width, height);
        box.inFront = box.inFront && p.inFront;
        box.x0 = std::min(box.x0, p.x);
        box.x1 = std::max(box.x1, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.y1 = std::max(box.y1, p.y);
    }
    return box;
}

// Predicts which squares a pick region touches, its centre being given in GL window coordinates
// with y from the bottom. Each square is tested against a slightly enlarged and a slightly reduced
// region; if the answers differ, rounding could decide the result and the prediction is marked
// ambiguous.
PickPrediction predictPick(const CameraPose& pose, double centreX, double centreY, double w,
                           double h, int width, int height) {
    PickPrediction prediction;
    // A negative margin shrinks the region, at most to its centre.
    auto overlaps = [&](const ScreenBox& b, double margin) {
        // The box in GL window coordinates: rows from the bottom.
        double bx0 = b.x0, bx1 = b.x1, by0 = height - b.y1, by1 = height - b.y0;
        // Limits the shrinking: with w = 2 a margin of -1.5 becomes -1, which reduces the region
        // to its centre line instead of turning it inside out.
        double mx = std::max(margin, -w / 2), my = std::max(margin, -h / 2);
        double rx0 = centreX - w / 2 - mx, rx1 = centreX + w / 2 + mx;
        double ry0 = centreY - h / 2 - my, ry1 = centreY + h / 2 + my;
        return bx0 <= rx1 && bx1 >= rx0 && by0 <= ry1 && by1 >= ry0;
    };
    for (int i = 0; i < squareCount; ++i) {
        ScreenBox b = squareOnScreen(pose, i, width, height);
        if (!b.inFront)
            continue;
        // For a region 10 wide centred on 100, the loose test spans 93.5 to 106.5 and the tight
        // one 96.5 to 103.5. A square whose left edge is at 104 passes only the loose one, so it
        // makes the prediction ambiguous and is not listed as a hit.
        bool loose = overlaps(b, pickEdgeMargin);
        bool tight = overlaps(b, -pickEdgeMargin);
        if (loose != tight)
            prediction.ambiguous = true;
        if (tight)
            prediction.hits.push_back(i);
    }
    return prediction;
}

XWindowId waitForProgramWindow(XScreen& screen, Program& program, double deadlineSeconds,
                               std::string& seen) {
    XWindowId window = 0;
    // The result is ignored because the wait also succeeds when the program ends; window tells the
    // two apart. The search comes first in the condition, so a window found counts without asking
    // whether the program still runs.
    waitUntil(
        [&] {
            window = screen.findWindow(program.pid, "Varnholt World");
            return window != 0 || !program.running();
        },
        deadlineSeconds, 0.1);
    // seen is written only on failure. If the program has ended, running has already reaped it, so
    // its stderr is what remains to explain why.
    if (!window)
        seen = std::string(program.running() ? "the program runs" : "the program has ended") +
               "; stderr: \"" + program.errorOutput() + "\"";
    return window;
}
