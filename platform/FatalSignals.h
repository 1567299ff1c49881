// The fatal-signal report: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) or an exception that nobody caught, from the GL driver or the
// standard library, leaves one line on standard error saying which, and the
// process then dies as it would have, so its exit status stays the same.
//
// A signal that already has a handler when the report is installed keeps
// it: that is a sanitizer's (AddressSanitizer's SIGSEGV and SIGBUS), whose
// report (the address, the access, the thread, the stack) says far more
// than one line. A plain build has none there, and gets the line.
#pragma once

#include <pthread.h>

// Installs the signal handlers and the terminate handler; once, first thing.
void installFatalSignalReport();

// Starts a thread as pthread_create does, with a signal stack of its own so
// that the report is made even when that thread's stack runs out: every
// thread the program starts goes through here.
bool startThread(pthread_t* thread, void* (*run)(void*), void* argument);
