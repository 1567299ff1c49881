// Standard output through a queue and a writer thread: the only thread that
// ever waits for the reader.
#include "platform/Output.h"

#include "platform/FatalSignals.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

OutputQueue* theStandardOutput = nullptr;

namespace {
constexpr std::size_t standardOutputBound = 1 << 20;  // bytes
constexpr int exitFlushMs = 1000;

// Writes all of `text`, waiting as long as the reader takes; 0 when it is
// written, else the error that failed the descriptor. A descriptor that
// someone else made non-blocking is waited on rather than given up.
int writeAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<std::size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (written < 0 && errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// A reader that has gone is the reader's choice; any other failure (a full
// disk, a device error) loses lines the user meant to keep, and is said.
std::string failureNote(int error) {
    return std::string("varnholt-world: standard output failed (") + std::strerror(error) +
           "); nothing more is written to it\n";
}

std::string dropNote(std::uint64_t count) {
    return "varnholt-world: standard output fell behind; " + std::to_string(count) +
           (count == 1 ? " line dropped\n" : " lines dropped\n");
}

void* runWriter(void* queue) {
    static_cast<OutputQueue*>(queue)->writeLines();
    return nullptr;
}

void finishStandardOutput() { theStandardOutput->finish(exitFlushMs); }
}  // namespace

OutputQueue::OutputQueue(int outFd, int noteFd, std::size_t boundBytes)
    : outFd(outFd),
      noteFd(noteFd),
      boundBytes(boundBytes),
      queuedBytes(0),
      inFlight(0),
      noting(false),
      broken(false),
      finished(false),
      dropped(0) {}

bool OutputQueue::start() {
    // A write past the file-size limit (a shell's ulimit -f) must fail with
    // EFBIG, which is said, rather than end the process without a word, as
    // SIGXFSZ's default does. Process-wide, as the note and std::cout write
    // to files too.
    std::signal(SIGXFSZ, SIG_IGN);
    pthread_t writer;
    if (!startThread(&writer, runWriter, this))
        return false;
    // Never joined: at exit it may still be waiting for a reader that is not
    // coming, and the queue it uses is never destroyed.
    pthread_detach(writer);
    return true;
}

void OutputQueue::push(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (broken || finished)
            return;
        lines.push_back(line);
        queuedBytes += line.size();
        while (queuedBytes > boundBytes && !lines.empty()) {
            queuedBytes -= lines.front().size();
            lines.pop_front();
            ++dropped;
        }
    }
    changed.notify_all();
}

void OutputQueue::writeLines() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !lines.empty(); });
        std::string line = std::move(lines.front());
        lines.pop_front();
        queuedBytes -= line.size();
        inFlight = 1;
        lock.unlock();
        int error = writeAll(outFd, line.data(), line.size());
        if (error != 0 && error != EPIPE) {
            std::string note = failureNote(error);
            writeAll(noteFd, note.data(), note.size());
        }
        lock.lock();
        inFlight = 0;
        if (error != 0) {
            // What is queued and what comes is let go, as a failed stream
            // writes nothing more; only the failure itself was worth a line.
            broken = true;
            lines.clear();
            queuedBytes = 0;
            dropped = 0;
            changed.notify_all();
            return;
        }
        // The backlog is written out: the reader has caught up, so this is
        // the moment to say what it missed.
        if (lines.empty() && dropped > 0) {
            std::string note = dropNote(dropped);
            dropped = 0;
            noting = true;
            lock.unlock();
            writeAll(noteFd, note.data(), note.size());
            lock.lock();
            noting = false;
        }
        changed.notify_all();
    }
}

void OutputQueue::finish(int milliseconds) {
    std::uint64_t lost = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waited out in sleeps of a millisecond, counted: a timed wait on the
        // condition reads steady_clock for its deadline while the kernel keeps
        // the real time, and under a faked clock (libfaketime, as reproducible
        // builds run the tests) the two part by days.
        for (int slept = 0; slept < milliseconds; ++slept) {
            if (broken || (lines.empty() && inFlight == 0 && !noting))
                break;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.lock();
        }
        finished = true;
        if (!broken)
            lost = dropped + lines.size() + static_cast<std::uint64_t>(inFlight);
        lines.clear();
        queuedBytes = 0;
        dropped = 0;
    }
    if (lost == 0)
        return;
    // Standard error may be stalled too: the note goes only if it can go
    // now. A line shorter than a pipe's atomic size goes whole or not at all.
    std::string note = dropNote(lost);
    pollfd ready{noteFd, POLLOUT, 0};
    if (poll(&ready, 1, 0) == 1 && (ready.revents & POLLOUT))
        writeAll(noteFd, note.data(), note.size());
}

void standardOutputLine(const std::string& line) {
    if (theStandardOutput) {
        theStandardOutput->push(line);
        return;
    }
    std::cout << line << std::flush;
}

void startStandardOutput() {
    auto* queue = new OutputQueue(STDOUT_FILENO, STDERR_FILENO, standardOutputBound);
    if (!queue->start()) {
        delete queue;  // no thread: the lines keep going straight to std::cout
        return;
    }
    theStandardOutput = queue;
    std::atexit(finishStandardOutput);
}
