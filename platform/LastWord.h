// A last word before dying: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) or an exception that nobody caught, from the GL driver or the
// standard library, leaves one line on standard error saying which, and the
// process then dies as it would have, so its exit status stays the same.
#pragma once

// Installs the signal handlers and the terminate handler; once, first thing.
void installLastWord();
