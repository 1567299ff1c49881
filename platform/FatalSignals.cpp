// The handlers run where the process may be broken, inside a signal or with
// the heap exhausted: they only write prepared text with write(2), allocate
// nothing, and then die of the same cause.
#include "platform/FatalSignals.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

struct FatalSignal {
    int number;
    const char* line;
};

const FatalSignal fatalSignals[] = {
    {SIGSEGV, "varnholt-world: fatal signal SIGSEGV (invalid memory access)\n"},
    {SIGBUS, "varnholt-world: fatal signal SIGBUS (bus error)\n"},
    {SIGFPE, "varnholt-world: fatal signal SIGFPE (arithmetic error)\n"},
    {SIGILL, "varnholt-world: fatal signal SIGILL (illegal instruction)\n"},
    {SIGABRT, "varnholt-world: fatal signal SIGABRT (aborted)\n"},
};

// Room to run the handler when the fault is the stack running out. The
// main thread's is static, so that it is there before anything can fail.
constexpr std::size_t handlerStackSize = 64 * 1024;
alignas(16) char handlerStack[handlerStackSize];

void writeError(const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void onFatalSignal(int number) {
    int savedErrno = errno;
    for (const FatalSignal& fatal : fatalSignals)
        if (fatal.number == number)
            writeError(fatal.line);
    errno = savedErrno;
    // The handler was reset to the default on entry and the signal is not
    // blocked in it, so this ends the process by the same signal; a fault
    // would also recur on return.
    raise(number);
}

// The exception is rethrown only to learn its type and text: our own code
// throws nothing, but the driver and the standard library do.
[[noreturn]] void onTerminate() {
    const char* what = nullptr;
    bool outOfMemory = false;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
    }
    if (outOfMemory) {
        writeError("varnholt-world: out of memory\n");
    } else if (what) {
        writeError("varnholt-world: ");
        writeError(what);
        writeError("\n");
    } else {
        writeError("varnholt-world: terminated\n");
    }
    // One line: the abort that follows is announced already.
    signal(SIGABRT, SIG_DFL);
    std::abort();
}

void useSignalStack(void* memory) {
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = handlerStackSize;
    sigaltstack(&stack, nullptr);
}

// The signal stack is per thread: a new thread has none, and a fault from
// its stack running out could then not run the handler at all.
struct ThreadStart {
    void* (*run)(void*);
    void* argument;
};

void* runWithSignalStack(void* start) {
    ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    void* memory = mmap(nullptr, handlerStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory != MAP_FAILED)
        useSignalStack(memory);
    void* result = what.run(what.argument);
    if (memory != MAP_FAILED) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(memory, handlerStackSize);
    }
    return result;
}

}  // namespace

void installFatalSignalReport() {
    useSignalStack(handlerStack);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const FatalSignal& fatal : fatalSignals) {
        struct sigaction before {};
        sigaction(fatal.number, nullptr, &before);
        bool handled = (before.sa_flags & SA_SIGINFO)
                           ? before.sa_sigaction != nullptr
                           : before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN;
        if (!handled)
            sigaction(fatal.number, &action, nullptr);
    }
    std::set_terminate(onTerminate);
}

bool startThread(pthread_t* thread, void* (*run)(void*), void* argument) {
    auto* start = new ThreadStart{run, argument};
    if (pthread_create(thread, nullptr, runWithSignalStack, start) == 0)
        return true;
    delete start;
    return false;
}
