// Standard output: the program's lines for whoever reads them (the picks'
// summaries, the textures that failed to open), written so that the frame
// and the tick never wait for the reader.
//
// Once started, the lines go into a queue that a thread of its own writes
// out. A reader that keeps up gets every line in order; one that falls
// behind by more than the bound loses the oldest lines, and one line on
// standard error says how many. A reader that has gone (a broken pipe) gets
// nothing more, as with a stream in its error state. Any other failed write
// (a full disk, a device error) also ends the output, and one line on
// standard error names the failure, since the lines lost there were meant
// to be kept.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class OutputQueue {
public:
    int outFd;               // where the lines go
    int noteFd;              // where the dropped-lines note goes
    std::size_t boundBytes;  // queued text beyond this gives way, oldest first
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> lines;  // not yet taken by the writer, oldest first
    std::size_t queuedBytes;
    int inFlight;           // lines taken by the writer and not yet all written
    bool noting;            // the writer is writing the note
    bool broken;            // a write failed: nothing more is written
    bool finished;          // the process is ending: nothing more is queued
    std::uint64_t dropped;  // lines given up since the last note

    OutputQueue(int outFd, int noteFd, std::size_t boundBytes);

    // Starts the writer thread; false when there is none, and then nothing
    // queued is ever written. SIGXFSZ is ignored from then on, so that a
    // write past the file-size limit fails and is said.
    bool start();
    // Queues one line, "\n" included.
    void push(const std::string& line);
    // Waits at most `milliseconds` for the queue to be written out; what is
    // left then is given up, and the note says how much.
    void finish(int milliseconds);
    void writeLines();  // the writer thread's loop
};

// Started by the entry point; null before, and in the tests.
extern OutputQueue* theStandardOutput;

// One line of standard output, "\n" included. Until the queue is started it
// is written through std::cout and flushed at once.
void standardOutputLine(const std::string& line);
// The queue on standard output, its note on standard error, and its finish
// when the process exits.
void startStandardOutput();
