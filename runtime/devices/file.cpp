// Device 3, files. Intrinsic 29 opens a file by name and returns its handle
// (a Linux descriptor); intrinsic 24 attaches a handle to the input or output
// side, each unbuffered (one system call a byte) or buffered through 1024
// bytes, chosen by the case of the letter. Opening a side rewinds its handle.
// Until a program attaches handles both sides use descriptor 0.
#include "devices.h"

#include <fcntl.h>
#include <unistd.h>

#include "block.h"
#include "core/core.h"
#include "platform/platform.h"

namespace rt {

namespace {

constexpr int32_t bufsize = 1024;
static_assert(sizeof dseg.inbuf == bufsize && sizeof dseg.outbuf == bufsize);

bool inbuffered() { return dseg.inbufflg == 'I'; }
bool outbuffered() { return dseg.outbufflg == 'O'; }

block outblock() { return {dseg.outbuf, bufsize, &dseg.outinx}; }

constexpr int32_t endoffile = -1, failed = -2;

// The next byte of the input side, or endoffile, or failed when the handle
// cannot be read (closed, never opened, open for writing only).
int32_t nextbyte() {
    if (!inbuffered()) {
        uint8_t b;
        ssize_t n = uninterrupted([&] { return pf::read(dseg.infd, &b, 1); });
        return n == 1 ? b : n == 0 ? endoffile : failed;
    }
    if (dseg.ininx >= dseg.inbufsiz) {
        ssize_t n = uninterrupted([] { return pf::read(dseg.infd, dseg.inbuf, bufsize); });
        dseg.inbufsiz = n > 0 ? static_cast<int32_t>(n) : 0;
        dseg.ininx = 0;
        if (n < 0) return failed;
    }
    if (dseg.ininx >= dseg.inbufsiz) return endoffile;
    return dseg.inbuf[dseg.ininx++];
}

}  // namespace

int32_t openi3(int32_t) {
    if (inbuffered()) dseg.inbufsiz = dseg.ininx = bufsize;
    (void)pf::lseek(dseg.infd, 0, SEEK_SET);
    dseg.eofflag = 0;
    return 0;
}

int32_t openo3(int32_t) {
    if (outbuffered()) {
        dseg.outbufsiz = bufsize;
        dseg.outinx = 0;
    }
    (void)pf::lseek(dseg.outfd, 0, SEEK_SET);
    return 0;
}

// End of file is reported once as the end-of-input code; every further read
// without data is error 3 and the same code again. A handle that cannot be
// read at all is error 3 from the first read, not an empty file.
int32_t chin3(int32_t) {
    if (inbuffered() && dseg.ininx < dseg.inbufsiz) {  // the common case, first: a byte waiting
        dseg.lastch = dseg.inbuf[dseg.ininx++];
        return dseg.lastch;
    }
    int32_t c = nextbyte();
    bool reported = c == failed;
    if (c < 0) {
        c = endofinput;
        reported = reported || dseg.eofflag != 0;
        dseg.eofflag = endofinput;
    }
    dseg.lastch = c;
    if (reported) error(errio);
    return c;
}

// A buffered side that was never opened for output has no capacity yet; its
// bytes are then written through one at a time, so none is lost and nothing
// lands outside the buffer.
int32_t chout3(int32_t c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (!outbuffered() || dseg.outbufsiz != bufsize) {
        if (writeall(dseg.outfd, &b, 1) != 1) error(errio);
        return 0;
    }
    blockput(outblock(), dseg.outfd, b);
    return 0;
}

int32_t close3(int32_t) {
    if (outbuffered()) blockflush(outblock(), dseg.outfd);
    return 0;
}

namespace {

// Output waiting for the output side's handle goes to it before that handle
// is closed or replaced, or the process dies (then without waiting for a
// reader who stopped: a FIFO's, a device's); false when it could not all
// be written. The count is checked, as a fault may have left it anything.
bool sendwaiting(bool dying = false) {
    if (!outbuffered() || dseg.outinx <= 0 || dseg.outinx > bufsize) return true;
    size_t n = static_cast<size_t>(dseg.outinx);
    bool whole = (dying ? writenowait : writeall)(dseg.outfd, dseg.outbuf, n) == n;
    dseg.outinx = 0;
    return whole;
}

}  // namespace

// Dying of a signal: the waiting output goes out as it is, with no error.
void rescue3() { sendwaiting(true); }

}  // namespace rt

namespace {

constexpr int namemax = 255;

// Takes the name out of a compiled or separator-ended string into area:
// leading spaces skipped, a space, a control character or a comma ends it
// (a sound's name keeps its blanks: takesoundname, system/sound.cpp).
// Returns false when it is longer than namemax characters.
bool takefilename(const uint8_t *s, char (&area)[namemax + 1]) {
    while (*s == ' ') ++s;
    int n = 0;
    for (;; ++s) {
        uint8_t c = *s & 0x7F;
        if (c < 33 || c == 127 || c == ',') break;
        if (n == namemax) return false;
        area[n++] = static_cast<char>(c);
        if (*s & 0x80) break;
    }
    area[n] = 0;
    return true;
}

}  // namespace

extern "C" {

int32_t intr29(const uint8_t *name, int32_t mode) {
    char area[namemax + 1];
    if (!takefilename(name, area) || (mode != 0 && mode != 1)) {
        rt::error(rt::errio);
        return -1;
    }
    int fd = rt::uninterrupted([&] { return mode == 0 ? pf::open(area, O_RDONLY) : pf::creat(area, 0666); });
    if (fd == -1) rt::error(rt::errio);
    return fd;
}

// Attaching a side drops the input the old handle buffered and sends the
// output it still held, so every byte read or written after it concerns the
// new handle alone.
void intr24(int32_t handle, int32_t letter) {
    bool sent = true;
    switch (letter | 0x20) {
    case 'i':
        dseg.infd = handle;
        dseg.inbufflg = letter;
        dseg.inbufsiz = dseg.ininx = 0;
        dseg.eofflag = 0;
        break;
    case 'o':
        sent = rt::sendwaiting();
        dseg.outfd = handle;
        dseg.outbufflg = letter;
        break;
    default:
        rt::error(rt::errio);
    }
    if (!sent) rt::error(rt::errio);
}

// Closing the output side's handle sends what waits for it first: a program
// that closes the handle without closing device 3 keeps its bytes. One of
// the runtime's own descriptors is no handle of the program's: it stays.
void intr32(int32_t handle) {
    if (rt::ownedfd(handle)) {
        rt::error(rt::errio);
        return;
    }
    bool sent = handle != dseg.outfd || rt::sendwaiting();
    // Linux has let the descriptor go even when a signal interrupted the
    // close: that is no failure, and closing again could close another file.
    bool closed = pf::close(handle) != -1 || errno == EINTR;
    if (!sent || !closed) rt::error(rt::errio);
}

}  // extern "C"
