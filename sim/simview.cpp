#include "simview.h"
#include "settings.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "clock.h"
#include "viewlink.h"

namespace {

struct link {
    bool looked;
    const char *folder;
    int statefd;  // held, and locked, while this program is the link's
    view::viewstate *state;
};

link ln;

// The folder is the user's own link to a viewer only when it is a folder of
// this user's that nobody else may write: another's could plant a file or a
// link there for the program to write through. Otherwise there is no view,
// and the program says so once.
bool privatefolder(const char *path) {
    struct stat sb;
    if (::stat(path, &sb) == 0 && S_ISDIR(sb.st_mode) && sb.st_uid == geteuid() && (sb.st_mode & 022) == 0)
        return true;
    fprintf(stderr, "pirt: PIRT_SIM_VIEW=%s is not a folder of this user's that only this user can write: "
                    "no view\n", path);
    return false;
}

int openin(const char *name, int flags, mode_t kind);

// One program a link: the first to lock the link's state record has it;
// a second started with the same folder would write its screen over the
// first one's, so it has no view, and says so once. (No record yet, as
// before the viewer makes one: nothing to lock, and nothing to take.)
bool claim(const char *path) {
    ln.statefd = openin("state", O_RDWR, S_IFREG);
    if (ln.statefd < 0 || flock(ln.statefd, LOCK_EX | LOCK_NB) == 0) return true;
    fprintf(stderr, "pirt: PIRT_SIM_VIEW=%s is the link of another program already: no view\n", path);
    ::close(ln.statefd);
    ln.statefd = -1;
    return false;
}

const char *folder() {
    if (!ln.looked) {
        ln.looked = true;
        ln.statefd = -1;
        ln.folder = settings::get().view;
        if (ln.folder != nullptr && !privatefolder(ln.folder)) ln.folder = nullptr;
        if (ln.folder != nullptr && !claim(ln.folder)) ln.folder = nullptr;
    }
    return ln.folder;
}

// A file of the link, never through a symbolic link, and only of the kind
// expected (a regular file, or the mouse's FIFO).
int openin(const char *name, int flags, mode_t kind) {
    char path[4096];
    if (snprintf(path, sizeof path, "%s/%s", folder(), name) >= static_cast<int>(sizeof path)) return -1;
    int fd = ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat sb;
    if (fd >= 0 && (fstat(fd, &sb) != 0 || (sb.st_mode & S_IFMT) != kind)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The record, mapped on first use; null when the viewer made none, or one
// too short to hold it (a read past its end would kill the program).
view::viewstate *state() {
    if (ln.state != nullptr || folder() == nullptr) return ln.state;
    int fd = ln.statefd >= 0 ? ln.statefd : openin("state", O_RDWR, S_IFREG);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || sb.st_size < static_cast<off_t>(sizeof(view::viewstate))) {
        if (fd != ln.statefd) ::close(fd);
        return nullptr;
    }
    void *m = mmap(nullptr, sizeof(view::viewstate), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd != ln.statefd) ::close(fd);
    if (m != MAP_FAILED) ln.state = static_cast<view::viewstate *>(m);
    return ln.state;
}

void bump(view::viewstate *v) { __atomic_add_fetch(&v->frame, 1, __ATOMIC_RELEASE); }

}  // namespace

namespace simview {

bool on() { return folder() != nullptr; }

int screenfile() { return on() ? openin("screen", O_RDWR | O_CREAT, S_IFREG) : -1; }

int openmice() { return on() ? openin("mice", O_RDONLY | O_NONBLOCK, S_IFIFO) : -1; }

void publish(const sim::screen &s, bool bgr) {
    view::viewstate *v = state();
    if (v == nullptr) return;
    bump(v);  // odd: a change under way
    v->xres = s.xres;
    v->yres = s.yres;
    v->yvres = s.yvres;
    v->bits = s.bits;
    v->linelength = s.linelength;
    v->yoffset = s.yoffset;
    v->blanked = s.blanked;
    v->bgr = bgr;
    for (int i = 0; i < 256; ++i)
        v->palette[i] = uint32_t{s.red[i]} >> 8 << 16 | uint32_t{s.green[i]} >> 8 << 8 | uint32_t{s.blue[i]} >> 8;
    v->magic = view::magic;
    bump(v);  // even again: done
}

void vblank() {
    view::viewstate *v = state();
    if (v == nullptr) return;
    __atomic_add_fetch(&v->vsyncs, 1, __ATOMIC_RELEASE);
    bump(v);
    bump(v);
    simclock::sleeptotick();
}

bool keys(uint8_t *bitmap) {
    view::viewstate *v = state();
    if (v == nullptr) return false;
    memcpy(bitmap, v->keys, sizeof v->keys);
    return true;
}

bool lockflags(uint8_t *flags) {
    view::viewstate *v = state();
    if (v == nullptr) return false;
    *flags = v->lockflags;
    return true;
}

}  // namespace simview
