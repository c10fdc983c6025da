// For the web tests: the memory files WebAssembly's simulated devices keep
// their bytes in (the screen's, the card's buffers, the printer's paper),
// which there are one block of memory each behind a file of their own: a
// file grows within its block and no further; a mapping at an offset grows
// it to the offset and length mapped, and is the block itself, the same
// through every descriptor of the file. The status is the number of checks
// that failed; each is said on the console.
#include <pirt.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include "memfile.h"

namespace {

int failed;

void check(bool ok, const char *what) {
    printf("%s %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++failed;
}

}  // namespace

extern "C" int32_t progrm(void) {
    int fd = memfile::make("test");
    check(fd >= 0, "a memory file is made");
    check(memfile::grow(fd, 100) && memfile::size(fd) == 100, "it grows to 100 bytes");
    check(memfile::grow(fd, 50) && memfile::size(fd) == 100, "a smaller size leaves it as it is");
    uint64_t block = 40ull << 20;  // the least a block is taken at
    check(memfile::grow(fd, block), "it grows to its block's end");
    check(!memfile::grow(fd, block + 1) && memfile::size(fd) == block, "and no further: past its block it is refused");

    int other = memfile::make("mapped");
    void *p = memfile::map(other, 4096, 8192);
    check(p != MAP_FAILED && memfile::size(other) == 8192 + 4096, "a mapping at an offset sizes it to offset + length");
    int again = memfile::another(other);
    void *q = memfile::map(again, 4096, 8192);
    check(again >= 0 && q == p && memfile::isblock(again), "another descriptor of it maps the same block");
    if (p != MAP_FAILED) memset(p, 0x5A, 4096);
    uint8_t *whole = static_cast<uint8_t *>(memfile::map(again, 8192 + 4096, 0));
    check(whole != MAP_FAILED && whole[8192] == 0x5A && whole[0] == 0, "what one mapping writes the other reads");
    int local = 0;
    check(memfile::inblock(whole + 100) && !memfile::inblock(&local), "a block's addresses are known as its own");
    *(int32_t *)heaplo = failed;
    return failed;
}
