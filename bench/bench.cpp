// The runtime's hot paths against their libc or hardware equivalents, in one
// run. Built as a compiled program on the simulated platform, so that every
// figure goes through the real start-up, the intrinsics and the simulated
// framebuffer's own mapping, as a user's program would: its screens are set
// by intrinsic 84, the emulated one by asking a fixed driver for a mode it
// cannot set. Build with the host32 preset and run bench/run.sh.
#include <fcntl.h>
#include <linux/fb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "arith/arith.h"
#include "core/core.h"
#include "devices/devices.h"
#include "graphics/draw/blend.h"
#include "graphics/graphics.h"
#include "graphics/screen/pixels.h"
#include "harness.h"
#include "platform/platform.h"
#include "sim.h"

namespace {

void ring() {
    constexpr long n = 1 << 20;
    auto [viaintr, direct] = bench::pair([] {
        for (long i = 0; i < n; ++i) {
            intr8(8, static_cast<int32_t>(i & 0x7F));
            bench::keep(intr7(8));
        }
    },
        [] {
        for (long i = 0; i < n; ++i) {
            rt::psout(static_cast<int32_t>(i & 0x7F));
            bench::keep(rt::psin(0));
        }
    }, n);
    bench::row("device 8 write+read: intrinsics / ring", viaintr, direct);
}

std::vector<uint32_t> operands(size_t n) {
    std::vector<uint32_t> v(n);
    uint32_t x = 2463534242u;
    for (auto &o : v) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        o = x >> (x & 31);  // every width
    }
    return v;
}

void division() {
    static std::vector<uint32_t> ns = operands(1 << 16), ds = operands(1 << 16);
    for (auto &d : ds) d |= 1;
    auto [soft, hard] = bench::pair([] {
        for (size_t i = 0; i < ns.size(); ++i) bench::keep(rt::udiv(ns[i], ds[i]));
    },
        [] {
        for (size_t i = 0; i < ns.size(); ++i) {
            uint32_t q = ns[i] / ds[i], r = ns[i] % ds[i];
            bench::keep(q);
            bench::keep(r);
        }
    }, static_cast<long>(ns.size()));
    bench::row("udiv / hardware division, mixed operands", soft, hard);
}

void decimal() {
    static std::vector<uint32_t> vs = operands(1 << 14);
    auto [viaintr, printf] = bench::pair([] {
        for (uint32_t v : vs) {
            intr14(8);
            intr11(8, static_cast<int32_t>(v));
        }
    },
        [] {
        char buf[16];
        for (uint32_t v : vs) {
            snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(v));
            bench::keep(buf);
        }
    }, static_cast<long>(vs.size()));
    bench::row("intrinsic 11 to device 8 / snprintf %d", viaintr, printf);
}

constexpr size_t bigsize = 16 << 20;

// Text, not binary: byte 26 would end the reading.
int32_t letter(size_t i) { return 'a' + static_cast<int32_t>(i % 26); }
std::string bigpath;

void readdevice3() {
    int32_t fd = intr29(reinterpret_cast<const uint8_t *>(bigpath.c_str()), 0);
    intr24(fd, 'I');
    intr13(3);
    uint32_t sum = 0;
    for (int32_t c = intr7(3); c != 26; c = intr7(3)) sum += static_cast<uint32_t>(c);
    bench::keep(sum);
    intr32(fd);
}

void writedevice3() {
    int32_t fd = intr29(reinterpret_cast<const uint8_t *>(bigpath.c_str()), 1);
    intr24(fd, 'O');
    intr14(3);
    for (size_t i = 0; i < bigsize; ++i) intr8(3, letter(i));
    intr15(3);
    intr32(fd);
}

void files() {
    bigpath = "/tmp/pirt-bench-16m";
    auto [wr, fw] = bench::pair(writedevice3,
        [] {
        FILE *f = fopen(bigpath.c_str(), "w");
        for (size_t i = 0; i < bigsize; ++i) fputc(letter(i), f);
        fclose(f);
    }, static_cast<long>(bigsize));
    auto [rd, fr] = bench::pair(readdevice3,
        [] {
        FILE *f = fopen(bigpath.c_str(), "r");
        uint32_t sum = 0;
        for (int c = fgetc(f); c != EOF; c = fgetc(f)) sum += static_cast<uint32_t>(c);
        bench::keep(sum);
        fclose(f);
    }, static_cast<long>(bigsize));
    bench::row("16 MiB via device 3 \"O\" / fwrite (fputc)", wr, fw, "ns/B");
    bench::row("16 MiB via device 3 \"I\" / fread (fgetc)", rd, fr, "ns/B");
    unlink(bigpath.c_str());
}

void memoryblocks() {
    static uint8_t src[(1 << 20) + 64], dst[(1 << 20) + 64];
    memset(src, 7, sizeof src);
    struct {
        const char *name;
        uint32_t n;
        int misalign;
    } cases[] = {{"64 B", 64, 0},      {"64 B misaligned", 64, 3},   {"4 KiB", 4096, 0},
                 {"4 KiB misaligned", 4096, 3}, {"1 MiB", 1 << 20, 0}, {"1 MiB misaligned", 1 << 20, 3}};
    for (auto &c : cases) {
        long reps = (64L << 20) / c.n;
        uint8_t *d = dst + c.misalign, *s = src + 2 * c.misalign % 16;
        uint32_t n = c.n;
        auto [mine, libc] = bench::pair([&] {
            for (long i = 0; i < reps; ++i) {
                intr100(d, s, static_cast<int32_t>(n));
                bench::keep(d[0]);
            }
        },
            [&] {
            for (long i = 0; i < reps; ++i) {
                memmove(d, s, n);
                bench::keep(d[0]);
            }
        }, reps);
        std::string name = std::string("intrinsic 100 / memmove, ") + c.name;
        bench::row(name.c_str(), mine, libc);
        std::tie(mine, libc) = bench::pair([&] {
            for (long i = 0; i < reps; ++i) {
                intr101(d, static_cast<int32_t>(i), static_cast<int32_t>(n));
                bench::keep(d[0]);
            }
        },
            [&] {
            for (long i = 0; i < reps; ++i) {
                memset(d, static_cast<int>(i), n);
                bench::keep(d[0]);
            }
        }, reps);
        name = std::string("intrinsic 101 / memset, ") + c.name;
        bench::row(name.c_str(), mine, libc);
    }
}

// The heap given back after each, by intrinsic 21, as a program that
// makes and drops a scratch array would.
void thousandsquared() {
    static const int32_t dims[] = {1000, 1000};
    uint8_t *mark = intr20();
    dseg.baseary = mark;
    mkarray(dims, 2, 4, 4);
    intr21(mark);
}

void arrays() {
    double mine = bench::perop(thousandsquared, 1);
    static void *blocks[1001];
    double libc = bench::perop([] {
        blocks[0] = malloc(4000);
        for (int i = 1; i <= 1000; ++i) blocks[i] = malloc(4000);
        for (void *b : blocks) free(b);
    }, 1);
    bench::row("mkarray 1000x1000 / 1001 mallocs (+frees)", mine / 1000, libc / 1000, "us ");
}

std::vector<double> reals(size_t n) {
    std::vector<double> v(n);
    uint32_t x = 88172645u;
    for (auto &d : v) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        d = (x % 2000000) / 997.0 - 1000.0;
    }
    return v;
}

void realtext() {
    static std::vector<double> vs = reals(1 << 14);
    struct {
        const char *name;
        int32_t form1, form2;
        const char *format;
    } styles[] = {{"intrinsic 48 fixed (8,5) / snprintf %13.5f", 8, 5, "%13.5f"},
                  {"intrinsic 48 scientific (0,5) / snprintf %.5E", 0, 5, "%.5E"}};
    for (auto &st : styles) {
        intr52(st.form1, st.form2);
        double mine = bench::perop([] {
            for (double v : vs) {
                intr14(8);
                intr48(8, v);
            }
        }, static_cast<long>(vs.size()));
        const char *format = st.format;
        double libc = bench::perop([format] {
            char buf[64];
            for (double v : vs) {
                snprintf(buf, sizeof buf, format, v);
                bench::keep(buf);
            }
        }, static_cast<long>(vs.size()));
        bench::row(st.name, mine, libc);
    }
    // The same texts read back.
    static std::vector<std::string> texts;
    for (double v : vs) {
        char buf[64];
        snprintf(buf, sizeof buf, "%.6f ", v);
        texts.push_back(buf);
    }
    auto [mine, libc] = bench::pair([] {
        for (const std::string &t : texts) {
            intr14(8);
            for (char c : t) rt::psout(c);
            bench::keep(intr47(8));
        }
    },
        [] {
        for (const std::string &t : texts) {
            char buf[64];
            memcpy(buf, t.c_str(), t.size() + 1);  // the same copying as into the ring
            bench::keep(strtod(buf, nullptr));
        }
    }, static_cast<long>(texts.size()));
    bench::row("intrinsic 47 (from device 8) / strtod", mine, libc);
}

void generator() {
    constexpr long n = 1 << 20;
    intr79(1);
    auto [mine, direct] = bench::pair([] {
        for (long i = 0; i < n; ++i) bench::keep(intr1(1000));
    },
        [] {
        static uint32_t s = 1;
        for (long i = 0; i < n; ++i) {
            s = static_cast<uint32_t>(uint64_t{s} * 48271 % 2147483647);
            bench::keep(s % 1000);
        }
    }, n);
    bench::row("intrinsic 1 / direct 48271 generator", mine, direct);
}

// A 1280 x 720 screen with two pages on the simulated firmware driver, set
// as a program sets it, and cleared; the bytes a pixel takes.
int32_t screen(int32_t depth) {
    sim::driverkind(sim::driver::legacy);
    intr84(1280, 720, depth);
    if (dseg.framebuf == nullptr || dseg.scrdepth != depth) {
        fprintf(stderr, "bench: the simulated screen refused 1280x720x%d\n", depth);
        exit(1);
    }
    memset(dseg.framebuf, 0, dseg.framelen);
    return depth <= 8 ? 1 : depth == 16 ? 2 : 4;
}

// 1000 lines from a fixed walk (the ARM count's) over a 1280 x 720 screen at 16,
// drawn by intrinsic 42 and by Bresenham's walk in plain C, each point a
// bounds-checked store; per point.
template <class F>
void eachline(F f) {
    uint32_t s = 12345;
    for (int i = 0; i < 1000; ++i) {
        s = s * 1103515245 + 12345;
        int32_t x0 = int32_t(s >> 8 & 1023), y0 = int32_t(s >> 20 & 511);
        s = s * 1103515245 + 12345;
        f(x0, y0, int32_t(s >> 8 & 1023), int32_t(s >> 20 & 511));
    }
}

void bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
    uint16_t *screen = reinterpret_cast<uint16_t *>(dseg.framebuf);
    const uint32_t w = uint32_t(dseg.scrwidth), h = uint32_t(dseg.scrheight2);
    int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y0 - y1 : y1 - y0;
    int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        if (uint32_t(x0) < w && uint32_t(y0) < h) screen[uint32_t(y0) * w + uint32_t(x0)] = colour;
        if (x0 == x1 && y0 == y1) return;
        int32_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void linesrow() {
    long points = 0;
    eachline([&points](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        points += std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    });
    auto [mine, plain] = bench::pair([] {
        eachline([](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            intr43(x0, y0);
            intr42(x1, y1, 0x1234);
        });
    },
        [] {
        eachline([](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { bresenham(x0, y0, x1, y1, 0x1234); });
        bench::keep(dseg.framebuf[0]);
    }, points);
    bench::row("1000 lines at 16 / Bresenham in C, per point", mine, plain);
}

// Horizontal lines at each depth against memset, and a translucent one.
void spanlines() {
    static const int32_t depths[] = {8, 16, 32};
    for (int32_t depth : depths) {
        int32_t size = screen(depth);
        constexpr long n = 20000;
        int32_t colour = depth == 32 ? int32_t(0xFF123456) : 0x55;
        auto [mine, libc] = bench::pair([colour] {
            for (long i = 0; i < n; ++i) {
                intr43(0, static_cast<int32_t>(i % 1440));
                intr42(1279, static_cast<int32_t>(i % 1440), colour);
            }
        },
            [size] {
            for (long i = 0; i < n; ++i) {
                memset(dseg.framebuf + (i % 1440) * 1280 * size, 0x55, 1280 * static_cast<size_t>(size));
                bench::keep(dseg.framebuf[0]);
            }
        }, n);
        std::string name = "1280-pixel line, depth " + std::to_string(depth) + " / memset";
        bench::row(name.c_str(), mine, libc);
    }
    // A line of a translucent colour at depth 32 is a span blend; the
    // reference is the plain C loop of the same arithmetic on the same row.
    screen(32);
    constexpr long lines = 20000;
    auto [translucent, loop] = bench::pair([] {
        for (long i = 0; i < lines; ++i) {
            intr43(0, static_cast<int32_t>(i % 1440));
            intr42(1279, static_cast<int32_t>(i % 1440), int32_t(0x80123456));
        }
    },
        [] {
        for (long i = 0; i < lines; ++i) {
            uint8_t *p = dseg.framebuf + (i % 1440) * 1280 * 4;
            for (int k = 0; k < 1280; ++k, p += 4) rt::storeword(p, rt::blend(0x80123456, rt::loadword(p)));
            bench::keep(dseg.framebuf[0]);
        }
    }, lines);
    bench::row("translucent 1280-pixel line at 32 / scalar blend loop", translucent, loop);
}

// An image copy against memcpy of its rows, the clear against memset.
void blocks() {
    screen(16);
    static std::vector<uint8_t> img(256 * 256 * 2, 0x5A);
    auto [copy, rows] = bench::pair([] {
        for (int i = 0; i < 200; ++i) intr81(i, i, 256, 256, img.data());
    },
        [] {
        for (int i = 0; i < 200; ++i)
            for (int r = 0; r < 256; ++r)
                memcpy(dseg.framebuf + ((i + r) * 1280 + i) * 2, img.data() + r * 512, 512);
        bench::keep(dseg.framebuf[0]);
    }, 200);
    bench::row("intrinsic 81 256x256 at 16 / memcpy of rows", copy, rows, "ns ");
    auto [clear, set] = bench::pair([] {
        for (int i = 0; i < 50; ++i) intr40();
    },
        [] {
        for (int i = 0; i < 50; ++i) {
            memset(dseg.framebuf, 0, 1280 * 720 * 2);
            bench::keep(dseg.framebuf[0]);
        }
    }, 50);
    bench::row("intrinsic 40 clear 1280x720x16 / memset", clear, set, "ns ");
}

// Plots against a plain store and a blend inline; and the points a second.
void plots() {
    constexpr long plots = 1 << 20;
    auto [plot, store] = bench::pair([] {
        for (long i = 0; i < plots; ++i) intr41(static_cast<int32_t>(i & 1023), static_cast<int32_t>((i >> 10) & 511), 0x1234);
    },
        [] {
        uint16_t *p = reinterpret_cast<uint16_t *>(dseg.framebuf);
        for (long i = 0; i < plots; ++i) {
            p[((i >> 10) & 511) * 1280 + (i & 1023)] = 0x1234;
            bench::keep(p[0]);
        }
    }, plots);
    bench::row("plot at 16 / a plain store", plot, store);
    // The same plots of a translucent colour at depth 32, each a blend.
    auto [alpha, sixteen] = bench::pairwith([] { screen(32); }, [] {
        for (long i = 0; i < plots; ++i) intr41(static_cast<int32_t>(i & 1023), static_cast<int32_t>((i >> 10) & 511), int32_t(0x80123456));
    },
        [] { screen(16); }, [] {
        for (long i = 0; i < plots; ++i) intr41(static_cast<int32_t>(i & 1023), static_cast<int32_t>((i >> 10) & 511), 0x1234);
    }, plots);
    bench::row("alpha plot at 32 / plot at 16", alpha, sixteen);
    // And against their plain C twin: the same blend inline, bounds checked.
    auto [blended, inline_] = bench::pairwith([] { screen(32); }, [] {
        for (long i = 0; i < plots; ++i) intr41(static_cast<int32_t>(i & 1023), static_cast<int32_t>((i >> 10) & 511), int32_t(0x80123456));
    },
        [] { screen(32); }, [] {
        const uint32_t w = uint32_t(dseg.scrwidth), h = uint32_t(dseg.scrheight2);
        for (long i = 0; i < plots; ++i) {
            uint32_t x = uint32_t(i & 1023), y = uint32_t((i >> 10) & 511);
            if (x < w && y < h) {
                uint8_t *p = dseg.framebuf + (size_t{y} * w + x) * 4;
                rt::storeword(p, rt::blend(0x80123456, rt::loadword(p)));
            }
            bench::keep(dseg.framebuf[0]);
        }
    }, plots);
    bench::row("alpha plot at 32 / the same blend inline", blended, inline_);
    screen(16);
    bench::say("%-56s %10.1f M/s\n", "  plots per second at 16", 1e-6 / plot);
    double diag = bench::perop([] {
        for (int i = 0; i < 100; ++i) {
            intr43(0, 0);
            intr42(719, 719, 0x4321);
        }
    }, 100 * 720);
    bench::say("%-56s %10.1f M/s\n", "  diagonal-line points per second at 16", 1e-6 / diag);
}

void graphics() {
    spanlines();
    blocks();
    plots();
    linesrow();
}

double wall(const char *const argv[], const char *env) {
    double t0 = bench::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (env != nullptr) putenv(const_cast<char *>(env));
        execv(argv[0], const_cast<char *const *>(argv));
        _exit(127);
    }
    int status;
    waitpid(pid, &status, 0);
    return bench::now() - t0;
}

// Device 6: a full 160 x 45 screen of characters at depth 16, against the
// same 128 pixels a character stored plainly; one scroll of the whole
// 1280 x 720 window, against memmove of its rows and memset of the row freed.
// The plain references at depth 16 on a 1280-pixel row: one glyph of 16 rows
// in green on blue at cell, and one pointer move at `at` (the 12 x 21 box
// given back from saved, saved again, drawn).
void plainglyph(uint16_t *cell, const uint8_t *glyph) {
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 8; ++k) cell[r * 1280 + k] = (glyph[r] & (0x80 >> k)) ? 0x07E0 : 0x001F;
}

void plainpointer(uint16_t *at, uint16_t (&saved)[252]) {
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 12; ++c) at[r * 1280 + c] = saved[12 * r + c];
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 12; ++c) saved[12 * r + c] = at[r * 1280 + c];
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 12; ++c) at[r * 1280 + c] = static_cast<uint16_t>(r ^ c);
}

void text() {
    screen(16);
    intr69(0x001F07E0);
    intr70(0, 0, 159, 44, 1, 0);  // mode 1: back to the top, never a scroll
    constexpr long cells = 160 * 45;
    auto [chars, stores] = bench::pair([] {
        for (long i = 0; i < cells; ++i) intr8(6, static_cast<int32_t>(32 + i % 95));
    },
        [] {
        uint16_t *p = reinterpret_cast<uint16_t *>(dseg.framebuf);
        const uint8_t *font = intr91(0);
        for (long i = 0; i < cells; ++i) plainglyph(p + (i / 160) * 16 * 1280 + (i % 160) * 8, font + 16 * (32 + i % 95));
        bench::keep(p[0]);
    }, cells);
    bench::row("device 6 character at 16 / plain stores", chars, stores);
    bench::say("%-56s %10.1f k/s\n", "  characters per second at 16", 1e-3 / chars);
    for (int32_t depth : {8, 16, 32}) {
        size_t row = 1280u * static_cast<size_t>(screen(depth));
        intr69(depth == 32 ? int32_t(0xFFAAAAAA) : 7);
        intr70(0, 0, 159, 44, 0, 0);
        auto [scroll, move] = bench::pair([] {
            for (int i = 0; i < 20; ++i) {
                intr43(0, 44 * 16);
                intr8(6, 10);
            }
        },
            [row] {
            for (int i = 0; i < 20; ++i) {
                memmove(dseg.framebuf, dseg.framebuf + 16 * row, 704 * row);
                memset(dseg.framebuf + 704 * row, 0, 16 * row);
                bench::keep(dseg.framebuf[0]);
            }
        }, 20);
        std::string name = "scroll 1280x720 at " + std::to_string(depth) + " / memmove+memset";
        bench::row(name.c_str(), scroll, move, "ns ");
    }
}

// One pointer move at depth 16 (intrinsic 78: the device read, restore,
// save and draw), against the same done plainly: one read of the device and
// 756 pixel loads and stores.
void pointer() {
    screen(16);
    sim::mouse(true);  // nothing waiting: each read returns at once
    if (!intr85()) abort();
    intr77(1);
    constexpr long n = 1 << 16;
    auto [move, plain] = bench::pair([] {
        for (long i = 0; i < n; ++i) {
            dseg.micex = static_cast<int32_t>(100 + (i & 63));  // somewhere new each time
            intr78();
        }
    },
        [] {
        uint16_t *p = reinterpret_cast<uint16_t *>(dseg.framebuf);
        static uint16_t saved[252];
        uint8_t packet[3];
        for (long i = 0; i < n; ++i) {
            bench::keep(pf::read(dseg.micefd, packet, 3));
            plainpointer(p + 100 * 1280 + 100 + (i & 63), saved);
        }
        bench::keep(p[0]);
    }, n);
    double reads = bench::perop([] {
        uint8_t packet[3];
        for (long i = 0; i < n; ++i) bench::keep(pf::read(dseg.micefd, packet, 3));
    }, n);
    bench::row("pointer move (intrinsic 78) at 16 / read+756", move, plain);
    bench::say("%-56s %10.0f ns\n", "  of which the device read, each way", reads * 1e9);
    intr77(0);
}

// The emulated page of a mode, filled with a pattern, its timer off so
// that only the presents asked for are measured.
void emulatedpage(int32_t w, int32_t h, int32_t depth) {
    intr84(w, h, depth);
    struct itimerval off = {};
    pf::setitimer(ITIMER_REAL, &off);
    for (uint32_t i = 0; i < dseg.framelen; ++i) dseg.framebuf[i] = static_cast<uint8_t>(i * 13);
}

// Twenty presents of page 0, every one of its h rows of `row` bytes
// changed before each: so from the present before, and from the one two
// back, which is what the page presented into holds when the driver has two.
void changedpresents(int32_t h, size_t row) {
    static uint8_t stamp;
    for (int i = 0; i < 20; ++i) {
        ++stamp;
        for (int32_t y = 0; y < h; ++y) dseg.framebuf[y * row] = stamp;
        intr99(0);
    }
}

// A 640 x 480 x 16 page presented at scale 2, every row changed, against
// its plain C twin: each pixel through a table of the 65536 halfwords'
// words, stored twice on each of its two rows of the screen.
void scaledpresent() {
    emulatedpage(640, 480, 16);
    static std::vector<uint32_t> table(65536), screen(1920 * 1080);
    for (uint32_t h = 0; h < 65536; ++h) table[h] = rt::rgb565(static_cast<uint16_t>(h));
    double shown = bench::perop([] { changedpresents(480, 1280); }, 20);
    double loop = bench::perop([] {
        const uint16_t *page = reinterpret_cast<const uint16_t *>(dseg.framebuf);
        for (int i = 0; i < 20; ++i)
            for (uint32_t y = 0; y < 480; ++y) {
                uint32_t *a = screen.data() + (60 + 2 * y) * 1920 + 320, *b = a + 1920;
                for (uint32_t x = 0; x < 640; ++x) {
                    uint32_t v = table[page[y * 640 + x]];
                    a[2 * x] = a[2 * x + 1] = b[2 * x] = b[2 * x + 1] = v;
                }
                bench::keep(a[0]);
            }
    }, 20);
    bench::row("present 640x480x16 x2 on 1920x1080x32 / C table loop", shown, loop, "ns ");
}

// One present of an emulated page onto a fixed 1920 x 1080 x 32 screen: a
// 1280 x 720 x 16 page at scale 1, centred, and a 320 x 200 x 8 page at
// scale 5, each against memcpy of the bytes the present writes. The driver
// is made the fixed kind at 1920 x 1080 x 32, as a modern display's
// emulation is, so that the smaller modes are emulated; a page shown by
// intrinsic 99 is a present.
void present() {
    intr45(3);  // the start-up mode, which the fixed driver then keeps
    sim::driverkind(sim::driver::fixed, 1);  // one page, as DRM's emulation gives by default
    struct {
        int32_t w, h, depth;
        uint32_t outw, outh;
    } cases[] = {{1280, 720, 16, 1280, 720}, {320, 200, 8, 1600, 1000}};
    static std::vector<uint8_t> from(1920 * 1080 * 4, 0x5A), to(1920 * 1080 * 4);
    for (auto c : cases) {
        emulatedpage(c.w, c.h, c.depth);
        size_t row = size_t(c.w) * (c.depth <= 8 ? 1 : 2);
        auto [shown, idle] = bench::pair([row, c] { changedpresents(c.h, row); },
            [] {
            for (int i = 0; i < 20; ++i) intr99(0);
        }, 20);
        size_t bytes = size_t{c.outw} * c.outh * 4;
        double copy = bench::perop([bytes] {
            for (int i = 0; i < 20; ++i) {
                memcpy(to.data(), from.data(), bytes);
                bench::keep(to[i]);
            }
        }, 20);
        std::string name = "present " + std::to_string(c.w) + "x" + std::to_string(c.h) + "x" +
                           std::to_string(c.depth) + " on 1920x1080x32 / memcpy";
        bench::row(name.c_str(), shown, copy, "ns ");
        bench::row("  the same when nothing changed / memcpy", idle, copy, "ns ");
    }
    scaledpresent();
    intr45(3);  // the fixed driver's own mode: nothing emulated any more
}

// Twenty presents of the same emulated 1280 x 720 x 16 page, every row
// changed before each, on a 1920 x 1080 x 32 display: through the display's
// card by page flips, or copied into the kernel's framebuffer emulation over
// it (one page, as it has by default). Seconds a present.
double presentson(bool card) {
    rt::resetgraphics();
    sim::framebuffer(1920, 1080, 32);
    sim::driverkind(sim::driver::fixed, 1);
    sim::kms(card, true);
    rt::setfbp();
    emulatedpage(1280, 720, 16);
    return bench::perop([] { changedpresents(720, 1280 * 2); }, 20);
}

void flip() {
    double copied = presentson(false), flipped = presentson(true);
    bench::row("present 1280x720x16 by flip / into /dev/fb0", flipped, copied, "ns ");
    // The display as the other groups have it.
    sim::kms(false);
    rt::resetgraphics();
    sim::framebuffer(1920, 1080, 32);
    sim::driverkind(sim::driver::legacy);
    rt::setfbp();
}

// One frame of a small game at depth 16 on 1280 x 720: the page cleared,
// 100 horizontal and 100 diagonal lines, 50 sprites of 32 x 32, a line of 100
// characters, the pointer moved and the page shown; against the same pixels
// by memset, memcpy and plain stores, and the same request to show the page.
// The small game's screen and one of its frames (the frame group's runtime
// way, and the minute of virtual time).
std::vector<uint8_t> sprite(32 * 32 * 2, 0x3C);
constexpr uint16_t green = 0x07E0;

void gamescreen() {
    screen(16);
    intr69(0x001F07E0);
    intr70(0, 0, 159, 44, 1, 0);
    sim::mouse(true);
    if (!intr85()) abort();
    intr77(1);
}

void gameframe(long f) {
    intr40();
    for (int i = 0; i < 100; ++i) {
        intr43(0, i * 7);
        intr42(1279, i * 7, green);
    }
    for (int i = 0; i < 100; ++i) {
        intr43(i * 9, 0);
        intr42(i * 9 + 300, 300, green);
    }
    for (int i = 0; i < 50; ++i) intr81(i * 24, 400, 32, 32, sprite.data());
    intr43(0, 600);
    for (int i = 0; i < 100; ++i) intr8(6, 'A' + i % 26);
    dseg.micex = static_cast<int32_t>(100 + (f & 63));
    intr78();
    intr99(static_cast<int32_t>(f & 1));
}

void frame() {
    gamescreen();
    constexpr long frames = 200;
    static constexpr uint16_t colour = green;
    auto [mine, plain] = bench::pair([] {
        for (long f = 0; f < frames; ++f) gameframe(f);
    },
        [] {
        uint16_t *p = reinterpret_cast<uint16_t *>(dseg.framebuf);
        const uint8_t *font = intr91(0);
        static uint16_t saved[252];
        uint8_t packet[3];
        fb_var_screeninfo pan{};
        pf::ioctl(dseg.fbfd, FBIOGET_VSCREENINFO, &pan);
        for (long f = 0; f < frames; ++f) {
            memset(p, 0, 1280 * 720 * 2);
            for (int i = 0; i < 100; ++i) std::fill_n(p + i * 7 * 1280, 1280, colour);
            for (int i = 0; i < 100; ++i)
                for (int k = 0; k <= 300; ++k) p[k * 1280 + i * 9 + k] = colour;
            for (int i = 0; i < 50; ++i)
                for (int r = 0; r < 32; ++r) memcpy(p + (400 + r) * 1280 + i * 24, sprite.data() + r * 64, 64);
            for (int i = 0; i < 100; ++i) plainglyph(p + 600 * 1280 + i * 8, font + 16 * ('A' + i % 26));
            bench::keep(pf::read(dseg.micefd, packet, 3));
            plainpointer(p + 100 * 1280 + 100 + (f & 63), saved);
            pan.yoffset = static_cast<uint32_t>(f & 1) * 720;
            bench::keep(pf::ioctl(dseg.fbfd, FBIOPAN_DISPLAY, &pan));
            bench::keep(p[0]);
        }
    }, frames);
    bench::row("game frame at 16 / memset+memcpy+stores", mine, plain, "ns ");
    bench::say("%-56s %10.0f\n", "  frames per second at 16", 1 / mine);
    intr77(0);
}

// A minute of the game at 60 frames a second (3600 frames, each ended by
// a wait for the vertical blank), for the minute row: run as a child on
// the virtual clock, where the waits cost no time.
void minute() {
    gamescreen();
    for (long f = 0; f < 3600; ++f) {
        gameframe(f);
        intr98();
    }
    intr77(0);
}

// The whole minute of virtual time as a child process, against a minute.
void minuterow(const char *self) {
    const char *args[] = {self, "--minute", nullptr};
    double t = wall(args, "PIRT_SIM_CLOCK=virtual");
    bench::row("a minute of the game on the virtual clock / a minute", t, 60.0, "s  ", 1);
}

void report(const char *bindir, const char *fixture) {
    std::string pirev = std::string(bindir) + "/program/pirev-sim";
    std::string env = std::string("PIRT_SIM_REDIRECT=/proc/cpuinfo=") + fixture;
    std::string script = std::string("r=$(sed -n 's/^Revision[^:]*: *//p' ") + fixture +
                         "); echo $(( (0x$r >> 12) & 15 ))";
    const char *own[] = {pirev.c_str(), nullptr};
    const char *shell[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    double a = 1e30, b = 1e30;
    for (int i = 0; i < 20; ++i) {
        a = std::min(a, wall(own, env.c_str()));
        b = std::min(b, wall(shell, nullptr));
    }
    bench::row("pirev / sh+sed one-liner (whole processes)", a / 1000, b / 1000, "us ");
}

}  // namespace

// The groups in the order they print. A group's name as an argument after
// the two paths runs only the groups named ("bench/run.sh graphics text");
// an empty build folder leaves out the report, which starts processes.
struct group {
    const char *name;
    void (*run)();
} const groups[] = {
    {"ring", ring},         {"division", division},   {"decimal", decimal},   {"files", files},
    {"memory", memoryblocks}, {"arrays", arrays},     {"reals", realtext},    {"generator", generator},
    {"graphics", graphics}, {"text", text},           {"pointer", pointer},   {"frame", frame},
    {"present", present},  // the driver it leaves is the fixed kind
    {"flip", flip},
};

// Before the runtime starts (the simulated platform reads its settings at
// the first open of the screen): the simulated display is a 1920 x 1080 x 32
// monitor, on which the present group emulates smaller modes, and the table
// takes descriptor 1 for itself.
__attribute__((constructor)) void beforestart() {
    setenv("PIRT_SIM_FB", "1920x1080x32", 1);
    bench::table();
}

// The program: its command line is the build folder, the report's
// fixture, then any group names.
extern "C" int32_t progrm(void) {
    int argc = dseg.argc;
    char **argv = dseg.argv;
    dseg.traps = -1;
    if (argc == 2 && strcmp(argv[1], "--minute") == 0) {
        minute();
        intr45(3);
        return 0;
    }
    intr14(8);  // device 8 emptied of the command line the start-up put there
    bench::header();
    bench::settle();
    auto chosen = [&](const char *name) {
        if (argc <= 3) return true;
        for (int i = 3; i < argc; ++i)
            if (strcmp(argv[i], name) == 0) return true;
        return false;
    };
    for (const group &g : groups)
        if (chosen(g.name)) g.run();
    if (argc >= 3 && argv[1][0] != 0 && chosen("report")) report(argv[1], argv[2]);
    if (argc >= 3 && argv[1][0] != 0 && chosen("minute")) minuterow(argv[0]);
    intr45(3);  // the start-up screen back, so the end waits for no key
    return 0;
}
