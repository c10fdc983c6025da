// The simulated platform in a web page (WebAssembly in a browser, not node):
// the console's bytes, the key state and the mouse come from the page, and
// every wait gives the page its turn (the program resumes after it), so that
// the page stays live and shows the screen. Between the seam and page.cpp;
// the page's own side is web/page.html.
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
// read waits for with the page's turns; the mouse's packets, queued as the
// page reports where its pointer is; a sleep, relative or to a deadline,
// as the page's turns; the interval timer, which the page has no signals
// for: the handler the program set for SIGALRM and the one-shot timer's
// value are kept, and the handler is called when the timer is due at the
// end of one of the page's turns; and at every poll (the bytes waiting, the
// key state, the mouse, the clock) a turn when 15 ms have passed since the
// last, so that a program that only polls never holds the page up.
extern const input::source input;

// The program's pages are going (a mode set, the end). The first time,
// they are the start-up mode's: from then on the program has a mode of its
// own, which the page shows (a program of the console alone has no
// picture). After that the page is handed the picture they hold, which it
// shows once the program has ended (it calls nothing of the program's
// after that).
void pagesgoing();

// A sound file of the page's files played by the browser, in the
// background: 0, or -1 with errno where there is no such file.
int playsound(const char *name);

}  // namespace page
