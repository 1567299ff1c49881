// Varnholt World: an interactive 3D test world for one user at a desktop.
// The entry point: a safe process environment, the toolkit, the application.
#include "app/Application.h"
#include "platform/FatalSignals.h"
#include "platform/Output.h"
#include "platform/Toolkit.h"

#include <GL/freeglut.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build keeps the leak checker off: it cannot see the GL
// driver's module and would report the driver's long-lived allocations, and
// ours are never released by design. Memory errors still end the program.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// A closed standard descriptor would be handed to the next file opened,
// which is the X connection: our diagnostic lines would then be written into
// the protocol stream and hang the program. /dev/null takes the place first.
void openStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything that could fail: the driver too can die at start-up.
    installFatalSignalReport();
    openStandardDescriptors();
    // A reader that has gone (`| head -1`, a closed log viewer) must not end
    // the session: the failed write sets the stream's error state instead,
    // and the stream writes nothing more.
    std::signal(SIGPIPE, SIG_IGN);
    // The lines go out from a thread of their own, so the frame never waits
    // for a reader that is slow or has stopped reading.
    startStandardOutput();
    glutInit(&argc, argv);
    theApplication = new Application();
    theApplication->screenWidth = toolkitScreenWidth();
    theApplication->screenHeight = toolkitScreenHeight();
    theApplication->run();
    return 0;  // never reached: the main loop does not return
}
