// The state record and the frame and heap area.
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <type_traits>

#include "core.h"
#include "fonts/fonts.h"

alignas(8) uint8_t heaplo[PIRT_HEAPSIZE];

namespace rt {
uint32_t mousebg[252];
}

namespace {

// Process-start values: 0 but for these.
constexpr pirt_dseg startvalues() {
    pirt_dseg d{};
    d.kbbufptr = dseg.kbbuf;
    d.inbufptr = dseg.inbuf;
    d.outbufptr = dseg.outbuf;
    d.prbufptr = dseg.prbuf;
    d.psbuf = dseg.pbuf;
    d.hexdigits = 8;
    d.fontheight = 16;
    d.fontheight6 = 16;
    d.scrwidth = d.scrwidth0 = 1280;
    d.scrheight = d.scrheight0 = d.scrheight2 = 720;
    d.scrdepth = d.scrdepth0 = 16;
    d.bytesPerLine = 2560;
    d.attrib = 7;
    d.windx1 = 159;
    d.windy1 = 44;
    d.palfbfd = -1;
    d.regstruc = {0, 1, &dseg.redval, &dseg.grnval, &dseg.bluval, nullptr};
    d.xres = d.xvres = 1280;
    d.yres = d.yvres = 720;
    d.pixbits = 16;
    d.seed = 33049;
    d.pfont16 = rt::font16;
    d.pfont8 = rt::font8;
    d.pfont14 = rt::font14;
    d.micemem = &dseg.miceb0;
    d.micex = 640;
    d.micey = 360;
    d.pmousebg = rt::mousebg;
    d.form1 = 5;
    d.form2 = 5;
    return d;
}

constexpr pirt_dseg initial = startvalues();

}  // namespace

pirt_dseg dseg = initial;

// Compiled code and the intrinsics hand out addresses in 32-bit words.
static_assert(sizeof(void *) == 4, "the runtime is 32-bit");
// A run's end jumps over frames: the record must need no destructor.
static_assert(std::is_trivially_destructible_v<pirt_dseg>);
static_assert(std::is_standard_layout_v<pirt_dseg>);
// The date record is read by compiled programs at the address intrinsic 95 returns.
static_assert(sizeof(dseg.dtime) == 8 && offsetof(pirt_dseg, dtime) % 4 == 0);
static_assert(offsetof(pirt_dseg, time_t) + 8 == offsetof(pirt_dseg, dtime));

// The geometry block, read by compiled programs word by word.
constexpr size_t geometry[] = {
    offsetof(pirt_dseg, scrwidth),   offsetof(pirt_dseg, scrheight), offsetof(pirt_dseg, scrdepth),
    offsetof(pirt_dseg, framebuf),   offsetof(pirt_dseg, penx),      offsetof(pirt_dseg, peny),
    offsetof(pirt_dseg, scrwidth0),  offsetof(pirt_dseg, scrheight0), offsetof(pirt_dseg, scrdepth0),
    offsetof(pirt_dseg, scrheight2), offsetof(pirt_dseg, bytesPerLine), offsetof(pirt_dseg, form1),
    offsetof(pirt_dseg, form2),      offsetof(pirt_dseg, attrib),    offsetof(pirt_dseg, windx0),
    offsetof(pirt_dseg, windy0),     offsetof(pirt_dseg, windx1),    offsetof(pirt_dseg, windy1),
    offsetof(pirt_dseg, windmode),
};
constexpr bool consecutive() {
    for (size_t i = 1; i < sizeof geometry / sizeof geometry[0]; ++i)
        if (geometry[i] != geometry[0] + 4 * i) return false;
    return true;
}
static_assert(consecutive(), "the geometry block is a run of words in a fixed order");
// The mouse words are read by compiled programs at the addresses intrinsics
// 86 and 87 return.
static_assert(offsetof(pirt_dseg, micey) == offsetof(pirt_dseg, micex) + 4 &&
              offsetof(pirt_dseg, micebut) == offsetof(pirt_dseg, micex) + 8);
static_assert(offsetof(pirt_dseg, mickdy) == offsetof(pirt_dseg, mickdx) + 4);
static_assert(offsetof(pirt_dseg, micedx0) == offsetof(pirt_dseg, miceb0) + 1 &&
              offsetof(pirt_dseg, micedy0) == offsetof(pirt_dseg, miceb0) + 2, "a packet is read into them");
// The pan record is handed to the driver as the start of a screen-information record.
static_assert(offsetof(pirt_dseg, grays) == offsetof(pirt_dseg, xres) + 28);

namespace rt {

namespace {

// Zeros as at process start. The whole pages are handed back to the kernel,
// which maps zeroed ones at the next touch: the cost is that of the pages a
// test used, not of writing 64 MiB.
void zero(uint8_t *p, size_t n) {
    uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
    if (to <= from || madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) != 0) {
        memset(p, 0, n);
        return;
    }
    memset(p, 0, from - reinterpret_cast<uintptr_t>(p));
    memset(reinterpret_cast<uint8_t *>(to), 0, reinterpret_cast<uintptr_t>(p + n) - to);
}

}  // namespace

namespace {

// The descriptors the runtime holds for itself; -1 a free place. As many
// as it ever holds at once: the screen, the display card, the mouse, the
// keyboard, the printer, and a few to spare.
int owned[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

void ownfd(int fd) {
    if (fd < 0 || ownedfd(fd)) return;
    for (int &o : owned)
        if (o < 0) {
            o = fd;
            return;
        }
}

void disownfd(int fd) {
    for (int &o : owned)
        if (o == fd) o = -1;
}

bool ownedfd(int fd) {
    if (fd < 0) return false;
    for (int o : owned)
        if (o == fd) return true;
    return false;
}

void resetcore() {
    for (int &o : owned) o = -1;
    dseg = initial;
    zero(heaplo, sizeof heaplo);
    memset(mousebg, 0, sizeof mousebg);
}

}  // namespace rt
