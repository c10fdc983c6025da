// The process: start-up once, one or more runs of the program, and the end
// sequence, which nothing may interrupt. The terminal is in raw mode from the
// first step to the last and is given back exactly as it was found.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "arith/arith.h"
#include "devices/devices.h"
#include "graphics/draw/depth.h"
#include "graphics/graphics.h"
#include "platform/platform.h"
#include "process.h"
#include "system/system.h"

namespace {

struct termios saved;  // standard input's settings at the start
bool havesaved;        // false when standard input is not a terminal
// Set as the end sequence gives the terminal back: from then on a stop and
// continue leave the terminal to the shell.
volatile sig_atomic_t ended;

// Keys arrive one byte at a time, unechoed and unedited, Ctrl-C as the byte
// 3 and Ctrl-S, Ctrl-Q as bytes; output still turns LF into CR LF. At start
// the input waiting is flushed (TCSETSF); on a continue (TCSETS) keys typed
// while the program was stopped are kept.
// Made from the settings found at the start, and only when there are any:
// settings that could not be read could not be given back either.
void setraw(unsigned long request = TCSETSF) {
    if (!havesaved) return;
    struct termios t = saved;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    rt::uninterrupted([&] { return pf::ioctl(0, request, &t); });
}

// Descriptors 0, 1 and 2 closed at start would be taken by the first files
// opened (the screen, a program's file) and get the console's bytes:
// /dev/null stands in for each, first of all.
void standardfiles() {
    for (int fd = 0; fd < 3; ++fd)
        if (pf::dup2(fd, fd) < 0) pf::open("/dev/null", O_RDWR);
}

// ---- signals ----------------------------------------------------------------
// However the process goes, the terminal, the cursor and the screen come
// back. The handlers make only system calls, on what start-up recorded, and
// none that waits: a reader who stopped reading (a pipe, a stopped viewer,
// a printer out of paper) must not keep the process from ending or stopping.

constexpr int fatal[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void terminalback() {
    if (havesaved) rt::uninterrupted([] { return pf::ioctl(0, TCSETS, &saved); });
}

// The console's cursor shown, or hidden again, where the program hid it: as
// much of the escape as the terminal takes at once.
void cursorescape(bool show) {
    static const char shown[] = "\033[?25h", hidden[] = "\033[?25l";
    if (rt::hiddencursor()) rt::writenowait(1, show ? shown : hidden, sizeof shown - 1);
}

// Dies of the same signal, so the parent sees the real cause: the screen
// and the terminal first, then the file's and the printer's waiting output
// and the cursor, none of them waited for.
void dying(int sig) {
    rt::rescuescreen();
    terminalback();
    rt::rescue3();
    rt::rescue5();
    cursorescape(true);
    pf::signal(sig, SIG_DFL);
    pf::raise(sig);  // delivered as the handler returns (a fault: at once again)
}

void stopping(int);

void handle(int sig, void (*fn)(int), int flags) {
    struct sigaction a = {};
    a.sa_handler = fn;
    a.sa_flags = SA_RESTART | flags;
    sigemptyset(&a.sa_mask);
    struct sigaction old = {};
    pf::sigaction(sig, &a, &old);
    if (old.sa_handler == SIG_IGN) pf::sigaction(sig, &old, nullptr);  // ignored (nohup): it stays so
}

// Ctrl-Z from job control: the terminal as found while stopped, raw again,
// and the cursor as the program had it, once continued. The signal is not
// blocked in its own handler, so it stops the process right here.
void stopping(int) {
    int saved = errno;
    if (!ended) {
        terminalback();
        cursorescape(true);
    }
    pf::signal(SIGTSTP, SIG_DFL);
    pf::raise(SIGTSTP);
    handle(SIGTSTP, stopping, SA_NODEFER);
    if (ended) {
        errno = saved;
        return;
    }
    setraw(TCSETS);
    cursorescape(false);
    errno = saved;
}

void catchsignals() {
    for (int sig : fatal) handle(sig, dying, 0);
    handle(SIGTSTP, stopping, SA_NODEFER);
}

// Each word after the program name and a space, then a carriage return,
// appended to whatever device 8 still holds.
void feedargs() {
    for (int i = 1; i < dseg.argc; ++i) {
        for (const char *s = dseg.argv[i]; *s != 0; ++s) rt::psout(static_cast<uint8_t>(*s));
        rt::psout(' ');
    }
    rt::psout(13);
}

void startup(int argc, char **argv) {
    ended = 0;
    standardfiles();
    havesaved = rt::uninterrupted([] { return pf::ioctl(0, TCGETS, &saved); }) == 0;
    catchsignals();
    setraw();
    dseg.errnum = 0;
    dseg.traps = -1;
    rt::setfbp();
    rt::openmouse();
    dseg.argc = argc;
    dseg.argv = argv;
    pf::signal(SIGCHLD, rt::reapzombies);
    dseg.kdfd = rt::openkeyboard();
    dseg.printfd = rt::uninterrupted([] { return pf::open("/dev/usb/lp0", O_WRONLY); });
    rt::ownfd(dseg.kdfd);  // the runtime's own, not to be closed as a program's file
    rt::ownfd(dseg.printfd);
    rt::openo5(0);
}

// From here on nothing unwinds: an error only records its number.
int32_t endsequence(int32_t endvalue) {
    rt::resultcell() = endvalue;
    rt::close5(0);
    // Give the text screen back, after a key so the picture can be seen,
    // unless the program has a Ctrl-C waiting to be noticed.
    if (rt::geometrychanged()) {
        rt::present();
        if (dseg.ctcflag == 0) rt::chin1(0);
        rt::setmode(3);
    }
    // The display back as it was found, one page high, before the report is
    // written on it; and the console's cursor is shown.
    rt::endscreen();
    if (rt::hiddencursor()) rt::cursor(true);
    if (dseg.errnum != 0) rt::report();
    // Writing back settings that were never read would break a terminal.
    ended = 1;
    // A restore whose flush of waiting input fails still gives the
    // settings back, without the flush.
    if (havesaved && rt::uninterrupted([] { return pf::ioctl(0, TCSETSF, &saved); }) != 0)
        rt::uninterrupted([] { return pf::ioctl(0, TCSETS, &saved); });
    rt::playernote();
    // Output the end could not write (the file's or the printer's buffer
    // still holds it) is a failed run, whatever its result said.
    bool lost = dseg.outinx > 0 || dseg.prinx > 0;
    return lost && rt::resultcell() == 0 ? 1 : rt::resultcell();
}

}  // namespace

namespace rt {

void setint() {
    dseg.hexdigits = 8;
    ranint();
    fullwind();
    openi3(0);
    openo3(0);
}

// File output still waiting in device 3's buffer is written when its run
// ends, however it ends, so that neither the end of the process nor the
// next run (whose set-up empties the buffer) loses it.
int32_t runs(entry_t entry) {
    for (;;) {
        restart();
        setint();
        feedargs();
        bool again;
        int32_t endvalue = startqox(entry, &again);
        close3(0);
        if (!again) return endvalue;
    }
}

int32_t pirtmain(int argc, char **argv, entry_t entry) {
    startup(argc, argv);
    return endsequence(runs(entry));
}

void resetstate() {
    resetsound();
    resetgraphics();
    resetcore();
    choosedepth();
}

}  // namespace rt
