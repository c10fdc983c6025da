// Memory files, as memfile.h says: memfds on Linux, blocks of memory behind
// files of their own on WebAssembly.
#include "memfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(__EMSCRIPTEN__)

namespace memfile {

int make(const char *name) { return memfd_create(name, MFD_CLOEXEC); }

bool grow(int fd, uint64_t bytes) {
    struct stat sb;
    if (fstat(fd, &sb) != 0) return false;
    return static_cast<uint64_t>(sb.st_size) >= bytes || ftruncate(fd, static_cast<off_t>(bytes)) == 0;
}

uint64_t size(int fd) {
    struct stat sb;
    return fstat(fd, &sb) == 0 ? static_cast<uint64_t>(sb.st_size) : 0;
}

void *map(int fd, uint64_t len, uint64_t offset) {
    return mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
}

void unmap(void *p, uint64_t len) { munmap(p, len); }

int another(int fd) { return dup(fd); }

bool isblock(int) { return false; }
bool inblock(const void *) { return false; }

}  // namespace memfile

#else

#include <emscripten.h>

namespace {

// A block is taken once at its first growth, never moved (mappings of it
// are pointers into it), as large as the largest screen a test sets up.
constexpr uint64_t blockmin = uint64_t{40} << 20;
constexpr int most = 16;

struct block {
    dev_t dev;
    ino_t ino;
    uint8_t *mem;
    uint64_t capacity, size;
    char path[64];
};

block blocks[most];
int nblocks;

void removeall() {
    for (int i = 0; i < nblocks; ++i) unlink(blocks[i].path);
}

block *find(int fd) {
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0) return nullptr;
    for (int i = 0; i < nblocks; ++i)
        if (blocks[i].dev == sb.st_dev && blocks[i].ino == sb.st_ino) return &blocks[i];
    return nullptr;
}

}  // namespace

namespace memfile {

// A file of its own in /tmp, named as no other process names one, kept
// while the process runs (node's file system answers fstat by the name) and
// removed at its end.
int make(const char *name) {
    if (nblocks == most) {
        errno = EMFILE;
        return -1;
    }
    block &b = blocks[nblocks];
    // The random part alone repeats from process to process (each starts
    // from the same seed), so node's process number goes in too: programs
    // run side by side must never take each other's files.
    int pid = EM_ASM_INT({ return typeof process === 'object' && process.pid ? process.pid : 0; });
    snprintf(b.path, sizeof b.path, "/tmp/pirt-%s-%d-XXXXXX", name, pid);
    int fd = mkstemp(b.path);
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0) return -1;
    if (nblocks++ == 0) atexit(removeall);
    b.dev = sb.st_dev;
    b.ino = sb.st_ino;
    return fd;
}

bool grow(int fd, uint64_t bytes) {
    block *b = find(fd);
    if (b == nullptr) return false;
    if (b->mem == nullptr && bytes != 0) {
        uint64_t want = bytes > blockmin ? bytes : blockmin;
        b->mem = static_cast<uint8_t *>(calloc(1, want));
        if (b->mem == nullptr) return false;
        b->capacity = want;
    }
    if (bytes > b->capacity) return false;
    if (bytes > b->size) b->size = bytes;
    return true;
}

uint64_t size(int fd) {
    block *b = find(fd);
    return b != nullptr ? b->size : 0;
}

void *map(int fd, uint64_t len, uint64_t offset) {
    block *b = find(fd);
    if (b == nullptr || !grow(fd, offset + len) || b->mem == nullptr) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return b->mem + offset;
}

void unmap(void *, uint64_t) {}

// By its name: node's file system cannot duplicate a descriptor.
int another(int fd) {
    block *b = find(fd);
    if (b == nullptr) return dup(fd);
    return open(b->path, O_RDWR | O_CLOEXEC);
}

bool isblock(int fd) { return find(fd) != nullptr; }

bool inblock(const void *p) {
    const uint8_t *q = static_cast<const uint8_t *>(p);
    for (int i = 0; i < nblocks; ++i)
        if (blocks[i].mem != nullptr && q >= blocks[i].mem && q < blocks[i].mem + blocks[i].capacity) return true;
    return false;
}

}  // namespace memfile

#endif
