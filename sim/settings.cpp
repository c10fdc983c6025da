/*
 * Turns the PIRT_SIM_ environment variables into one record that the rest of the simulated
 * platform reads through get(). The first get() calls reread(), which sets the defaults and then
 * walks the fields table, giving each variable's text to apply(). That either stores the text as a
 * path or hands it to the row's parser. A value the parser refuses ends the process with status 2
 * and a line saying what the setting takes. parse() runs the same table for a single setting on a
 * caller's record, and reports a mistake instead of exiting.
 */
#include "settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "seamcalls.h"

namespace settings {

namespace {

// The screen the simulated platform starts with, and the most it simulates:
// a page of 128 MiB, so that the two pages of a mode set, or the fixed
// kind's pages, stay within the driver's memory (1 GiB).
constexpr uint32_t fbdefault[3] = {1280, 720, 16};
// 16384x8192 at 8 bits is exactly pagemax and passes; 16384x16384 at 8 bits is within sidemax but
// twice pagemax, and is refused.
constexpr uint64_t sidemax = 16384, pagemax = uint64_t{128} << 20;
constexpr uint32_t pagesmax = 8;
constexpr int64_t lastepoch = 5869584000;  // 2156-01-01 00:00:00 UTC: the date record's year ends at 2155
constexpr int64_t defaultepoch = 946684800;  // 2000-01-01 00:00:00 UTC

// Decimal digits at p (no sign) within lo to hi, p moved past them.
bool number(const char *&p, uint64_t lo, uint64_t hi, uint64_t &v) {
    if (*p < '0' || *p > '9') return false;
    v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        // Checked at each digit, so v never grows far past hi and a long run of digits cannot wrap
        // round to a value in range.
        if (v > hi) return false;
    }
    return v >= lo;
}

// p moves only on a match, which lets framebuffer() try an optional suffix and still find any
// other text left at p.
bool word(const char *&p, const char *w) {
    size_t n = strlen(w);
    if (strncmp(p, w, n) != 0) return false;
    p += n;
    return true;
}

bool redirects(const char *text, record &r) {
    r.nredirects = 0;
    while (*text != 0) {
        size_t n = strcspn(text, ":");
        // Empty pieces are skipped, so "/a=/b::/c=/d:" gives two pairs.
        if (n > 0) {
            // The first '=' splits the pair: FROM cannot contain one, TO can. Neither side can
            // contain a colon.
            const char *eq = static_cast<const char *>(memchr(text, '=', n));
            if (eq == nullptr || eq == text || eq + 1 == text + n || r.nredirects == maxredirects) return false;
            size_t from = static_cast<size_t>(eq - text), to = n - from - 1;
            if (from >= pathmax || to >= pathmax) return false;
            pathpair &pp = r.redirects[r.nredirects++];
            memcpy(pp.from, text, from);
            pp.from[from] = 0;
            memcpy(pp.to, eq + 1, to);
            pp.to[to] = 0;
        }
        text += n;
        if (*text == ':') ++text;
    }
    return true;
}

bool framebuffer(const char *p, record &r) {
    uint64_t w, h, bits;
    if (!number(p, 1, sidemax, w) || !word(p, "x") || !number(p, 1, sidemax, h) || !word(p, "x") ||
        !number(p, 8, 32, bits))
        return false;
    // The sides are at most 16384 and a pixel at most 4 bytes, so the 64-bit product cannot
    // overflow.
    if (bits % 8 != 0 || w * h * (bits / 8) > pagemax) return false;
    // "640x480x32bgr" sets the flag and ends at the zero; "640x480x16bgr" is refused for its
    // depth, and "640x480x32rgb" for the text left over.
    r.fbbgr = word(p, "bgr");
    if (*p != 0 || (r.fbbgr && bits < 24)) return false;
    r.fbwidth = static_cast<uint32_t>(w);
    r.fbheight = static_cast<uint32_t>(h);
    r.fbbits = static_cast<uint32_t>(bits);
    return true;
}

bool driver(const char *p, record &r) {
    r.card = r.cardfbdev = false;
    r.pages = 1;
    if (strcmp(p, "legacy") == 0) {
        r.driver = sim::driver::legacy;
    } else if (strcmp(p, "single") == 0) {
        r.driver = sim::driver::single;
    } else if (strcmp(p, "kms") == 0 || strcmp(p, "kms:fbdev") == 0) {
        // The card alone, or under the kernel's emulation (which the card
        // sets up: the fixed kind with two pages).
        r.card = true;
        // Only "kms" and "kms:fbdev" get here, so the character after "kms" is either the end or
        // the colon.
        r.cardfbdev = p[3] != 0;
        r.driver = sim::driver::legacy;
    } else if (word(p, "fixed")) {
        uint64_t pages = 1;
        // ++p steps over the colon before the digits are read: "fixed:3" gives 3 pages, plain
        // "fixed" keeps 1.
        if (*p == ':' && !number(++p, 1, pagesmax, pages)) return false;
        if (*p != 0) return false;
        r.driver = sim::driver::fixed;
        r.pages = static_cast<uint32_t>(pages);
    } else {
        return false;
    }
    return true;
}

bool vsync(const char *p, record &r) {
    static const struct {
        const char *name;
        sim::vsync kind;
    } kinds[] = {{"instant", sim::vsync::instant}, {"waits", sim::vsync::waits}, {"refuses", sim::vsync::refuses}};
    for (const auto &k : kinds)
        if (strcmp(p, k.name) == 0) {
            r.vsync = k.kind;
            return true;
        }
    return false;
}

bool pans(const char *p, record &r) {
    r.pansignored = strcmp(p, "ignored") == 0;
    return r.pansignored;
}

bool clock(const char *p, record &r) {
    if (strcmp(p, "fast") == 0) {
        r.clock = simclock::kind::fast;
        return true;
    }
    uint64_t epoch = defaultepoch;
    if (!word(p, "virtual") || (*p == ':' && !number(++p, 0, lastepoch - 1, epoch)) || *p != 0) return false;
    r.clock = simclock::kind::virt;
    r.epoch = static_cast<int64_t>(epoch);
    return true;
}

// "open:2:5" gives the number of open, a skip of 2 and error 5.
bool refusal(const char *p, record &r) {
    char call[32];
    size_t n = strcspn(p, ":");
    // Leaves room for the closing zero: a call name of up to 31 characters fits.
    if (n == 0 || n >= sizeof call || p[n] != ':') return false;
    memcpy(call, p, n);
    call[n] = 0;
    p += n + 1;
    uint64_t skip, err;
    if (!number(p, 0, INT32_MAX, skip) || !word(p, ":") || !number(p, 1, 4095, err) || *p != 0) return false;
    r.refusecall = seamcalls::find(call);
    r.refuseskip = static_cast<int>(skip);
    r.refuseerr = static_cast<int>(err);
    // find() gives -1 for a name the seam does not have, the same value clear() uses for no
    // refusal, so it must fail here.
    return r.refusecall >= 0;
}

// Each setting: its name, what it takes, and its parser, or for a path the
// field it goes to as it is. The one list of them.
struct field {
    const char *name;
    const char *takes;
    // Each row sets exactly one of parse and path, the other being null; apply() tests path first
    // and otherwise calls parse unchecked.
    bool (*parse)(const char *text, record &r);
    const char *record::*path;
};
// The limits in these texts are written by hand, so a change to sidemax, pagemax, pagesmax or
// lastepoch needs the same change here.
constexpr field fields[] = {
    {"PIRT_SIM_REDIRECT", "FROM=TO pairs separated by colons, FROM and TO paths, at most 8", redirects, nullptr},
    {"PIRT_SIM_FB",
     "WIDTHxHEIGHTxBITS: 1 to 16384 pixels each way, 8, 16, 24 or 32 bits, at most 128 MiB, bgr after 24 or 32",
     framebuffer, nullptr},
    {"PIRT_SIM_DRIVER", "legacy, single, fixed, fixed:PAGES (1 to 8), kms or kms:fbdev", driver, nullptr},
    {"PIRT_SIM_VSYNC", "instant, waits or refuses", vsync, nullptr},
    {"PIRT_SIM_PANS", "ignored", pans, nullptr},
    {"PIRT_SIM_CLOCK", "virtual, virtual:EPOCH (seconds since 1970, 0 to 5869583999: 2155-12-31 23:59:59 UTC) or fast",
     clock, nullptr},
    {"PIRT_SIM_REFUSE", "CALL:SKIP:ERRNO: a call of the seam (open, read, write, ioctl, ...), the calls let through "
                        "first, and an error number from 1 to 4095",
     refusal, nullptr},
    {"PIRT_SIM_SCREENSHOT", "a file", nullptr, &record::screenshot},
    {"PIRT_SIM_FRAMES", "a folder", nullptr, &record::frames},
    {"PIRT_SIM_VIEW", "a folder", nullptr, &record::view},
    {"PIRT_SIM_INPUT", "a file", nullptr, &record::input},
    {"PIRT_SIM_EXPECT", "a folder", nullptr, &record::expect},
    {"PIRT_SIM_CALLS", "a file", nullptr, &record::calls},
    {"PIRT_SIM_PRINTER", "a file", nullptr, &record::printer},
};

void clear(record &r) {
    r = record{};
    r.fbwidth = fbdefault[0], r.fbheight = fbdefault[1], r.fbbits = fbdefault[2];
    r.driver = sim::driver::legacy;
    r.pages = 1;
    r.vsync = sim::vsync::instant;
    r.clock = simclock::kind::real;
    r.refusecall = -1;
}

bool apply(const field &f, const char *text, record &r) {
    // An empty variable counts as unset: the default stays and no parser sees the text.
    if (text == nullptr || *text == 0) return true;
    if (f.path != nullptr) {
        r.*f.path = text;  // the environment's own string: it lives as long as the process
        return true;
    }
    return f.parse(text, r);
}

record values;
bool read;

}  // namespace

// Starts from the defaults, so a variable removed since the last reading loses its effect. A
// reference from get() sees the new values, as there is one record.
void reread() {
    clear(values);
    for (const field &f : fields) {
        const char *text = getenv(f.name);
        if (apply(f, text, values)) continue;
        fprintf(stderr, "pirt: %s=%s: it takes %s\n", f.name, text, f.takes);
        exit(2);
    }
    read = true;
}

const record &get() {
    if (!read) reread();
    return values;
}

// Clears r first, so it holds the defaults plus this one setting. For a path setting r keeps the
// pointer to text, which must then outlive r. takes is set on success too.
bool parse(const char *name, const char *text, record &r, const char **takes) {
    clear(r);
    for (const field &f : fields)
        if (strcmp(f.name, name) == 0) {
            *takes = f.takes;
            return apply(f, text, r);
        }
    *takes = "no such setting";
    return false;
}

}  // namespace settings
