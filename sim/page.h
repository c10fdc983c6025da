// The simulated platform in a web page (WebAssembly in a browser, not node):
// the console's bytes, the key state and the mouse come from the page, and
// every wait gives the page its turn (the program resumes after it), so that
// the page stays live and shows the screen. Between the seam and page.cpp.
#pragma once

#include <signal.h>
#include <stdint.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>

namespace page {

bool on();  // running in a page; false under node and on every other target

// Console input: at least one byte, waiting (with the page's turns) for it.
ssize_t read(void *buf, size_t n);
// Bytes waiting; a program that only polls still gives the page its turn
// now and then.
int waiting();

// A sleep, relative or to a deadline on the clock, as the page's turns.
void sleep(clockid_t clock, int flags, const timespec &until);

// The interval timer, which the page has no signals for: the handler the
// program set for SIGALRM (handler, when not null) and the one-shot timer's
// value (value, when not null) are kept, and the handler is called when the
// timer is due at the end of one of the page's turns.
void timer(sighandler_t handler, const struct itimerval *value);

}  // namespace page
