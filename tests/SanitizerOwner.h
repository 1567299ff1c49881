// Whether a sanitizer keeps a fatal signal for itself, asked of the process
// rather than of how it was built: the fatal-signal report leaves a signal
// to whatever handles it before the program starts, and every sanitizer
// runtime (AddressSanitizer, ThreadSanitizer, ...) sets its handlers then.
// A fault on such a signal ends with that sanitizer's report and its own
// exit status (1 for AddressSanitizer, 66 for ThreadSanitizer), never by the
// signal.
#pragma once

#include <signal.h>
#include <sys/wait.h>

// Asked before the report is installed: in the test program itself, or in a
// parent built as the program it starts is.
inline bool sanitizerOwns(int number) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    if (now.sa_flags & SA_SIGINFO)
        return now.sa_sigaction != nullptr;
    return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

// A wait status as a sanitizer ends the process after its report.
inline bool endedBySanitizer(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }
