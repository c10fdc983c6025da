// Where the console's input, the key state and the mouse come from: one
// record for each source, chosen once as the platform starts (and at every
// reset): the terminal (the system's own descriptor 0, the key state and
// the mouse as tests set them), a session's script (session.h), the
// viewer's window (simview.h) or a web page (page.h). A script wins over a
// viewer: the viewer's replay is the script's.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/time.h>
#include <sys/types.h>
#include <time.h>

namespace input {

struct source {
    const char *name = nullptr;
    // The console's bytes: a read (0 at the input's end), the bytes waiting,
    // a byte pushed back as if typed. Null: the system's descriptor 0.
    ssize_t (*read)(void *buf, size_t n) = nullptr;
    int (*waiting)() = nullptr;
    void (*push)(uint8_t byte) = nullptr;
    // The key bitmap (16 bytes) and the console's lock flags. Null, or
    // false: the platform's own, which tests and scripts set.
    bool (*keys)(uint8_t *bitmap) = nullptr;
    bool (*lockflags)(uint8_t *flags) = nullptr;
    // /dev/input/mice: a descriptor of the source's packets, or the
    // packets themselves, read without waiting (-1 with EAGAIN when there
    // are none), from the platform's own descriptor. Both null: the
    // platform's own queue.
    int (*openmice)() = nullptr;
    ssize_t (*readmice)(void *buf, size_t n) = nullptr;
    // The source has a keyboard: /dev/input/event0 is there.
    bool keyboard = false;
    // A sleep and the interval timer, where the source needs the program's
    // waits as its own turns (a page). Null: the system's.
    void (*sleep)(clockid_t clock, int flags, const timespec &until) = nullptr;
    void (*timer)(sighandler_t handler, const struct itimerval *value) = nullptr;
    // A poll of the source (the console's bytes waiting, the key state, the
    // mouse, the clock): a source that needs turns of its own (a page) has
    // one when it is due, so that a program that only polls still gives it
    // them. Null: nothing to do.
    void (*breathe)() = nullptr;
};

// The source in use, chosen at its first use after the platform starts or
// resets.
const source &now();
void choose();  // chosen again at its next use
void breathe();  // the source's breathe, where it has one

}  // namespace input
