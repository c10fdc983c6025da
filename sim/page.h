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

#include "input.h"

namespace page {

bool on();  // running in a page; false under node and on every other target

// The page as the source of input (input.h): the console's bytes, which a
// read waits for with the page's turns, and the bytes waiting (a program
// that only polls still gives the page its turn now and then); a sleep,
// relative or to a deadline, as the page's turns; and the interval timer,
// which the page has no signals for: the handler the program set for
// SIGALRM and the one-shot timer's value are kept, and the handler is
// called when the timer is due at the end of one of the page's turns.
extern const input::source input;

}  // namespace page
