// A reproducible session on the simulated platform: a virtual clock, an
// input script and pictures compared, for testing a program the way the
// project tests itself. Settings from the environment:
//
//   PIRT_SIM_CLOCK=virtual[:EPOCH]  time starts at EPOCH (seconds since 1970,
//                                   2000-01-01 00:00:00 UTC by default) and
//                                   moves only as the program waits (below)
//   PIRT_SIM_CLOCK=fast             the real clock, but waits for the
//                                   vertical blank do not wait
//   PIRT_SIM_INPUT=FILE             the console's keys, the key state and the
//                                   mouse from a script, one event a line:
//       WHEN WHAT ARGS     WHEN: "frame N" (after the Nth vertical-blank
//                          wait) or "N ms" (of the session's time)
//       keys "TEXT"        bytes on the console's input: \r \n \e \t \\ \"
//                          \xNN as in C
//       press KEY          a key held down for the key state: a Linux key
//       release KEY        name (KEY_LEFTSHIFT) or number
//       mouse DX DY [left] [right] [middle]
//                          one mouse packet: DX right, DY down the screen,
//                          the buttons held
//       shot NAME.png      the page the program shows, in its own mode, as a
//                          PNG beside the script
//       hangup             the console's input ends
//     "#" starts a comment. A mistake names the line and ends the process,
//     with status 2, before the program starts.
//   PIRT_SIM_EXPECT=FOLDER          each shot is compared with FOLDER/NAME.png;
//                                   at the first difference the run ends with
//                                   status 1, leaving NAME-actual.png and
//                                   NAME-diff.png in FOLDER; a shot the
//                                   program never came to fails it too
//
// On the virtual clock every reading of the time moves it on by a
// microsecond (a program that polls the clock still sees it move, and a
// busy delay of n microseconds ends after n readings), a sleep moves it to
// its end, a wait for the vertical blank to the next sixtieth of a second,
// and a read of the console that would wait to the next event of the
// script (the script's end is the input's end).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <time.h>

namespace session {

// Reads the settings once; a script with a mistake ends the process.
void start();

// The events whose time has come are applied (called at every seam call).
void due();

// An absolute or relative sleep, on the clock (clock.h); false to sleep on
// the system's.
bool sleep(clockid_t clock, int flags, const struct timespec &until);
// A wait for the vertical blank: counted, and on the virtual clock the time
// moves to the next sixtieth; true when the wait is over (nothing more to do).
// Both apply the events that then come due.
bool vblank();

// The console's input, when the script provides it: a read (0 at its end),
// the bytes waiting, a byte pushed back into it.
bool ownsinput();
ssize_t readinput(void *buf, size_t n);
int waiting();
void pushinput(uint8_t byte);

// The run ended at a failure, as a failed comparison ends it: the message
// said, the terminal given back, status 1.
[[noreturn]] void fail(const char *message);

// Bytes the program wrote to its console: where pictures are compared, the
// session sees whether they left the cursor hidden, for a run that a failed
// comparison ends.
void consolewrote(const void *bytes, size_t n);

// Keeps the terminal settings the program found on descriptor 0, so that a
// run ended by a failed comparison gives them back.
void terminal(const void *termios);

}  // namespace session
