// The mouse, read from Linux's combined device /dev/input/mice in 3-byte
// PS/2 packets, never waited for, at most one packet a call: a position in
// pixels clamped to the screen, or the raw movement since the last request.
// Each open closes the descriptor of the one before it (the pointer drawn
// at the position is graphics/pointer/).
#include <fcntl.h>
#include <sys/stat.h>

#include "core/core.h"
#include "devices.h"
#include "platform/platform.h"

namespace {

int openedfd = -1;  // the descriptor this process opened last
dev_t openeddev;    // and the device and inode it had then
ino_t openedino;

// One packet at most: a read that gives fewer than 3 bytes (nothing waiting,
// no device, a short read) moves nothing and keeps the buttons.
void readmice() {
    if (pf::read(dseg.micefd, dseg.micemem, 3) != 3) {
        dseg.micedx = dseg.micedy = 0;
        return;
    }
    dseg.micebut = dseg.miceb0 & 7;
    int32_t dx = dseg.micedx0 - ((dseg.miceb0 & 0x10) ? 256 : 0);
    int32_t dy = dseg.micedy0 - ((dseg.miceb0 & 0x20) ? 256 : 0);
    dseg.micedx = dx;
    dseg.mickx = rt::wrapadd(dseg.mickx, dx);
    dseg.micedy = -dy;  // the device counts upward, the screen downward
    dseg.micky = rt::wrapadd(dseg.micky, -dy);
}

// The mouse's descriptor is closed only while it still is the mouse: a
// program that closed that number itself (intrinsic 32) may have a file of
// its own on it by now.
void closemouse() {
    if (openedfd < 0) return;
    struct stat now;
    rt::disownfd(openedfd);
    if (pf::fstat(openedfd, &now) == 0 && now.st_dev == openeddev && now.st_ino == openedino) pf::close(openedfd);
    openedfd = -1;
}

int32_t clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

}  // namespace

namespace rt {

bool openmouse() { return intr85() != 0; }

int32_t *mouseposition() { return intr86(); }

void resetmouse() {
    closemouse();
    openedfd = -1;
}

}  // namespace rt

extern "C" {

int32_t intr85(void) {
    closemouse();
    openedfd = dseg.micefd = rt::uninterrupted([] { return pf::open("/dev/input/mice", O_RDONLY | O_NONBLOCK); });
    if (dseg.micefd < 0) return 0;
    rt::ownfd(dseg.micefd);
    struct stat opened;
    if (pf::fstat(openedfd, &opened) == 0) {
        openeddev = opened.st_dev;
        openedino = opened.st_ino;
    }
    dseg.mickx = dseg.micky = dseg.mickx0 = dseg.micky0 = 0;
    dseg.micebut = 0;
    dseg.mouseptron = 0;  // counts as hidden; what it drew stays on the screen
    dseg.micex = dseg.mousex = dseg.scrwidth >> 1;
    dseg.micey = dseg.mousey = dseg.scrheight >> 1;
    return -1;
}

// The position may reach scrwidth and scrheight, one past the last pixel.
int32_t *intr86(void) {
    readmice();
    dseg.micex = clamp(rt::wrapadd(dseg.micex, dseg.micedx), dseg.scrwidth);
    dseg.micey = clamp(rt::wrapadd(dseg.micey, dseg.micedy), dseg.scrheight);
    return &dseg.micex;
}

int32_t *intr87(void) {
    readmice();
    dseg.mickdx = dseg.mickx - dseg.mickx0;
    dseg.mickx0 = dseg.mickx;
    dseg.mickdy = dseg.micky - dseg.micky0;
    dseg.micky0 = dseg.micky;
    return &dseg.mickdx;
}

}  // extern "C"
