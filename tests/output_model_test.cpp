// Standard output through its queue and writer thread, into real pipes, and
// the report of a fatal signal, in child processes of its own.
#include "platform/FatalSignals.h"
#include "platform/Output.h"
#include "tests/SanitizerOwner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

// A queue lives as long as its writer thread, which nothing ends: never
// destroyed, as in the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:newLastingQueue\n"; }

namespace {

OutputQueue* newLastingQueue(int outFd, int noteFd, std::size_t boundBytes) {
    return new OutputQueue(outFd, noteFd, boundBytes);
}

// As in the program: a reader that has gone fails the write, not the process.
class OutputQueueTest : public ::testing::Test {
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

// Waits for the writer thread to give up on a pipe whose reader has gone, so
// that the pipe can be closed under it.
bool waitBroken(OutputQueue* queue) {
    for (int k = 0; k < 500; ++k) {
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (queue->broken)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Pipe {
    int readEnd = -1, writeEnd = -1;
    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            readEnd = ends[0];
            writeEnd = ends[1];
        }
    }
    ~Pipe() {
        closeRead();
        if (writeEnd >= 0)
            close(writeEnd);
    }
    void closeRead() {
        if (readEnd >= 0)
            close(readEnd);
        readEnd = -1;
    }
    // The pipe holds no more than one page.
    void shrink() { fcntl(writeEnd, F_SETPIPE_SZ, 4096); }
    // Full to the last byte, through the test's own non-blocking write.
    std::size_t fill() {
        int flags = fcntl(writeEnd, F_GETFL);
        fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
        std::size_t filled = 0;
        while (write(writeEnd, "x", 1) == 1)
            ++filled;
        fcntl(writeEnd, F_SETFL, flags);
        return filled;
    }
    // What is in the pipe now, without waiting.
    std::string drain() {
        std::string text;
        char buffer[4096];
        pollfd ready{readEnd, POLLIN, 0};
        while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
            ssize_t n = read(readEnd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    // Reads until `length` bytes came or `seconds` passed, `chunk` at a time.
    std::string readSlowly(std::size_t length, std::size_t chunk, double seconds) {
        std::string text;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::string buffer(chunk, '\0');
        while (text.size() < length && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{readEnd, POLLIN, 0};
            if (poll(&ready, 1, 50) != 1)
                continue;
            ssize_t n = read(readEnd, &buffer[0], chunk);
            if (n <= 0)
                break;
            text.append(buffer, 0, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // a slow reader
        }
        return text;
    }
};

std::string line(int k) {
    return "---selecting one object, " + std::to_string(k) + " hits total\n";
}

TEST_F(OutputQueueTest, NothingWaitsForTheReaderAndAReaderThatKeepsUpGetsEveryLineInOrder) {
    Pipe out, note;
    out.shrink();
    auto* queue = newLastingQueue(out.writeEnd, note.writeEnd, 1 << 20);
    ASSERT_TRUE(queue->start());
    // Ten times what the pipe holds, queued while nobody reads: a push that
    // waited for the reader would never return.
    std::string expected;
    for (int k = 0; k < 1500; ++k) {
        queue->push(line(k));
        expected += line(k);
    }
    EXPECT_EQ(out.readSlowly(expected.size(), 64, 30), expected);
    queue->finish(1000);
    EXPECT_EQ(note.drain(), "") << "nothing was dropped";
}

TEST_F(OutputQueueTest, PastTheBoundTheOldestLinesGiveWayAndOneNoteSaysHowMany) {
    Pipe out, note;
    std::size_t filled = out.fill();
    // Room for four lines of 7 bytes; the writer holds one more in hand.
    auto* queue = newLastingQueue(out.writeEnd, note.writeEnd, 30);
    ASSERT_TRUE(queue->start());
    for (int k = 0; k < 10; ++k)
        queue->push("line " + std::to_string(k) + "\n");
    ASSERT_EQ(out.readSlowly(filled, 4096, 10).size(), filled);
    queue->finish(1000);  // the rest fits in the pipe now
    std::string got = out.drain();
    // The newest four, in order, after what the writer had in hand.
    ASSERT_GE(got.size(), 4u * 7);
    EXPECT_EQ(got.substr(got.size() - 4 * 7), "line 6\nline 7\nline 8\nline 9\n");
    int kept = static_cast<int>(got.size() / 7);
    EXPECT_EQ(note.drain(), "varnholt-world: standard output fell behind; " +
                                std::to_string(10 - kept) + " lines dropped\n")
        << "written: " << got;
}

TEST_F(OutputQueueTest, AtTheEndWhatCannotGoInTimeIsDroppedAndNoted) {
    Pipe out, note;
    out.fill();  // and never read
    auto* queue = newLastingQueue(out.writeEnd, note.writeEnd, 1 << 20);
    ASSERT_TRUE(queue->start());
    for (int k = 0; k < 3; ++k)
        queue->push(line(k));
    auto before = std::chrono::steady_clock::now();
    queue->finish(200);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(note.drain(), "varnholt-world: standard output fell behind; 3 lines dropped\n");
    queue->push(line(3));  // after the end: let go
    EXPECT_TRUE(queue->lines.empty());
    out.closeRead();
    EXPECT_TRUE(waitBroken(queue));
}

TEST_F(OutputQueueTest, AReaderThatHasGoneGetsNothingMoreAndNoNote) {
    Pipe out, note;
    out.closeRead();
    auto* queue = newLastingQueue(out.writeEnd, note.writeEnd, 1 << 20);
    ASSERT_TRUE(queue->start());
    queue->push(line(0));
    queue->finish(1000);
    EXPECT_TRUE(queue->broken);
    queue->push(line(1));
    EXPECT_TRUE(queue->lines.empty());
    EXPECT_EQ(note.drain(), "");
}

// Standard output on a full disk: /dev/full fails every write with ENOSPC,
// and a file under a size limit (a shell's ulimit -f, with SIGXFSZ at its
// default, which ends the process unless the queue sees to it) takes the
// first line and part of the second. The failure is said once; the line it
// tore stays torn, and what follows is dropped.
TEST_F(OutputQueueTest, AWriteThatFailsForAnotherReasonThanAGoneReaderIsSaidOnce) {
    const std::string folder = "output-test-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string limited = folder + "/stdout";
    const std::size_t limit = line(0).size() + 10;
    struct Target {
        const char* what;
        std::string path;
        const char* error;
        std::string kept;
    } targets[] = {
        {"a full disk", "/dev/full", "No space left on device", ""},
        {"a file at its size limit", limited, "File too large", line(0) + line(1).substr(0, 10)},
    };
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, SIG_DFL);  // whatever the test's own parent left
    for (const Target& target : targets) {
        SCOPED_TRACE(target.what);
        Pipe note;
        int out = open(target.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0);
        rlimit small = before;
        small.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        auto* queue = newLastingQueue(out, note.writeEnd, 1 << 20);
        ASSERT_TRUE(queue->start());
        for (int k = 0; k < 5; ++k)
            queue->push(line(k));
        queue->finish(1000);
        EXPECT_TRUE(waitBroken(queue));
        queue->push(line(5));
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(note.drain(), std::string("varnholt-world: standard output failed (") +
                                    target.error + "); nothing more is written to it\n");
        if (target.path != "/dev/full") {
            std::ifstream written(target.path);
            std::stringstream text;
            text << written.rdbuf();
            EXPECT_EQ(text.str(), target.kept);
        }
        // The writer thread has given the descriptor up for good.
        close(out);
    }
    unlink(limited.c_str());
    rmdir(folder.c_str());
}

TEST_F(OutputQueueTest, UnstartedLinesGoStraightToStdCout) {
    ASSERT_EQ(theStandardOutput, nullptr);
    testing::internal::CaptureStdout();
    standardOutputLine("failed to open doc.raw\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to open doc.raw\n");
}

// ---- the fatal-signal report ----

struct Fatal {
    int number;
    const char* line;
    const char* sanitizerName;  // as a sanitizer's report names it
};

// A plain build says its line and dies by the signal; where a sanitizer
// handles the signal, it is left to it: its report, and its exit status.
TEST(FatalSignalDeathTest, AFatalSignalLeavesOneLineAndKillsByTheSameSignal) {
    const Fatal fatals[] = {
        {SIGSEGV, "SIGSEGV \\(invalid memory access\\)", "SEGV"},
        {SIGBUS, "SIGBUS \\(bus error\\)", "BUS"},
        {SIGFPE, "SIGFPE \\(arithmetic error\\)", "FPE"},
        {SIGILL, "SIGILL \\(illegal instruction\\)", "ILL"},
        {SIGABRT, "SIGABRT \\(aborted\\)", "ABRT"},
    };
    for (const Fatal& fatal : fatals) {
        SCOPED_TRACE(fatal.line);
        if (sanitizerOwns(fatal.number)) {
            EXPECT_EXIT(
                {
                    installFatalSignalReport();
                    raise(fatal.number);
                },
                endedBySanitizer,
                std::string("Sanitizer: ") + fatal.sanitizerName + " on unknown address");
            continue;
        }
        EXPECT_EXIT(
            {
                installFatalSignalReport();
                raise(fatal.number);
            },
            testing::KilledBySignal(fatal.number),
            std::string("^varnholt-world: fatal signal ") + fatal.line + "\n$");
    }
}

// Far from any mapping, in the user half of the address space, so that no
// shadow check stops it first: only the fault can.
volatile std::uintptr_t wildAddress = 0x10;

TEST(FatalSignalDeathTest, AWildWriteGivesTheSanitizersReportWithAStackOrTheLine) {
    auto wildWrite = [] {
        installFatalSignalReport();
        *reinterpret_cast<volatile int*>(wildAddress) = 1;
    };
    if (sanitizerOwns(SIGSEGV))
        EXPECT_EXIT(wildWrite(), endedBySanitizer,
                    "Sanitizer: SEGV on unknown address 0x0+10 .*"
                    "WRITE memory access.*#0 .*#1 ");
    else
        EXPECT_EXIT(wildWrite(), testing::KilledBySignal(SIGSEGV),
                    "^varnholt-world: fatal signal SIGSEGV \\(invalid memory access\\)\n$");
}

// Deep enough to run out of any stack; the limit, never reached, keeps the
// compiler from seeing a recursion without end.
volatile int recursionLimit = -1;
int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == recursionLimit)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

void* overflow(void*) {
    recurse(0);
    return nullptr;
}

// The stack running out in a thread the program started: the handler runs
// on that thread's own signal stack, so the line is still said.
TEST(FatalSignalDeathTest, AStackOverflowInAnotherThreadStillLeavesTheLine) {
    auto overflowInThread = [] {
        installFatalSignalReport();
        pthread_t thread;
        if (!startThread(&thread, overflow, nullptr))
            std::_Exit(3);
        pthread_join(thread, nullptr);
    };
    if (sanitizerOwns(SIGSEGV))
        EXPECT_EXIT(overflowInThread(), endedBySanitizer, "Sanitizer: stack-overflow");
    else
        EXPECT_EXIT(overflowInThread(), testing::KilledBySignal(SIGSEGV),
                    "^varnholt-world: fatal signal SIGSEGV \\(invalid memory access\\)\n$");
}

TEST(FatalSignalDeathTest, AnUncaughtExceptionSaysWhatAndAborts) {
    EXPECT_EXIT(
        {
            installFatalSignalReport();
            try {
                throw std::bad_alloc();
            } catch (...) {
                std::terminate();  // where nobody catches it
            }
        },
        testing::KilledBySignal(SIGABRT), "^varnholt-world: out of memory\n$");
    EXPECT_EXIT(
        {
            installFatalSignalReport();
            try {
                throw std::runtime_error("the driver gave up");
            } catch (...) {
                std::terminate();
            }
        },
        testing::KilledBySignal(SIGABRT), "^varnholt-world: the driver gave up\n$");
}

}  // namespace
