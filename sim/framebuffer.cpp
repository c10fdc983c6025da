// The simulated /dev/fb0: a screen in a memory file that the runtime maps as
// it maps the real device, answering the requests the Linux framebuffer
// answers. What it shows can be written to a PNG file.
#include <errno.h>
#include <linux/fb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UNUSED
#include <stb_image_write.h>

#include "graphics/modes.h"
#include "simfb.h"

namespace {

struct fbstate {
    bool initialised;
    bool present;
    int fd;        // the memory file; every open of /dev/fb0 is a copy of it
    uint32_t pad;  // bytes added to every row's length
    sim::screen s;
    uint32_t startw, starth;
    bool zeroline, fixedrefused;
    bool changed;     // the geometry changed since the screen was made
    uint8_t *shown;   // screenmemory()'s mapping
    size_t shownlen;
};

fbstate st = {false, false, -1, 0, {}, 0, 0, false, false, false, nullptr, 0};

void init() {
    if (!st.initialised) simfb::reset();
}

// Geometries the driver offers: those of the video modes, and the start-up one.
bool accepted(const fb_var_screeninfo &v) {
    bool known = v.xres == st.startw && v.yres == st.starth;
    for (const rt::videomode &m : rt::svtbl)
        known = known || (v.xres == static_cast<uint32_t>(m.width) && v.yres == static_cast<uint32_t>(m.height));
    bool bits = v.bits_per_pixel == 8 || v.bits_per_pixel == 16 || v.bits_per_pixel == 32;
    bool virt = v.xres_virtual == v.xres && (v.yres_virtual == v.yres || v.yres_virtual == 2 * v.yres);
    return known && bits && virt;
}

void resize(uint64_t bytes) {
    struct stat sb;
    if (fstat(st.fd, &sb) == 0 && static_cast<uint64_t>(sb.st_size) < bytes)
        if (ftruncate(st.fd, static_cast<off_t>(bytes)) != 0) abort();
}

void setgeometry(uint32_t w, uint32_t h, uint32_t vh, uint32_t bits) {
    sim::screen &s = st.s;
    s.xres = s.xvres = w;
    s.yres = h;
    s.yvres = vh;
    s.bits = bits;
    s.linelength = w * (bits / 8) + st.pad;
    s.yoffset = 0;
    resize(uint64_t{s.linelength} * vh);
}

void fillvar(fb_var_screeninfo &v) {
    memset(&v, 0, sizeof v);
    v.xres = st.s.xres;
    v.yres = st.s.yres;
    v.xres_virtual = st.s.xvres;
    v.yres_virtual = st.s.yvres;
    v.yoffset = st.s.yoffset;
    v.bits_per_pixel = st.s.bits;
}

uint32_t rgb(const uint8_t *p) {
    switch (st.s.bits) {
    case 8:
        return (st.s.red[*p] >> 8) << 16 | (st.s.green[*p] >> 8) << 8 | st.s.blue[*p] >> 8;
    case 16: {
        uint16_t v;
        memcpy(&v, p, 2);
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | b * 255 / 31;
    }
    default: {
        uint32_t v;
        memcpy(&v, p, 4);
        return v & 0xFFFFFF;
    }
    }
}

const char *envshot() { return getenv("PIRT_SIM_SCREENSHOT"); }

}  // namespace

namespace sim {

void framebuffer(uint32_t width, uint32_t height, uint32_t bits, uint32_t linelength) {
    st.initialised = true;
    if (st.fd < 0) st.fd = memfd_create("fb0", MFD_CLOEXEC);
    st.present = true;
    st.startw = width;
    st.starth = height;
    st.pad = linelength > width * (bits / 8) ? linelength - width * (bits / 8) : 0;
    st.s = screen{};
    st.zeroline = st.fixedrefused = st.changed = false;
    setgeometry(width, height, height, bits);
}

void noframebuffer() {
    init();
    st.present = false;
}

const screen &fb() { return st.s; }

void fbfixed(bool zeroline, bool refused) {
    init();
    st.zeroline = zeroline;
    st.fixedrefused = refused;
}

bool visible(uint32_t *pixels, size_t max) {
    init();
    if (!st.present || st.s.bits == 0) return false;
    uint64_t bytes = uint64_t{st.s.linelength} * st.s.yvres;
    void *m = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, st.fd, 0);
    if (m == MAP_FAILED) return false;
    const uint8_t *base = static_cast<uint8_t *>(m) + uint64_t{st.s.yoffset} * st.s.linelength;
    size_t n = 0;
    for (uint32_t y = 0; y < st.s.yres; ++y)
        for (uint32_t x = 0; x < st.s.xres && n < max; ++x)
            pixels[n++] = rgb(base + uint64_t{y} * st.s.linelength + x * (st.s.bits / 8));
    munmap(m, bytes);
    return true;
}

uint8_t *screenmemory(size_t bytes) {
    init();
    if (!st.present) return nullptr;
    if (st.shown != nullptr) munmap(st.shown, st.shownlen);
    resize(bytes);
    struct stat sb;
    if (fstat(st.fd, &sb) != 0) abort();
    st.shownlen = static_cast<size_t>(sb.st_size);
    void *m = mmap(nullptr, st.shownlen, PROT_READ | PROT_WRITE, MAP_SHARED, st.fd, 0);
    st.shown = m == MAP_FAILED ? nullptr : static_cast<uint8_t *>(m);
    return st.shown;
}

bool screenshot(const char *path) {
    size_t n = size_t{st.s.xres} * st.s.yres;
    uint32_t *pixels = static_cast<uint32_t *>(malloc(n * 4 + 1));
    uint8_t *rgbbytes = static_cast<uint8_t *>(malloc(n * 3 + 1));
    bool ok = pixels && rgbbytes && visible(pixels, n);
    for (size_t i = 0; ok && i < n; ++i) {
        rgbbytes[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgbbytes[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgbbytes[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    ok = ok && stbi_write_png(path, static_cast<int>(st.s.xres), static_cast<int>(st.s.yres), 3, rgbbytes,
                              static_cast<int>(st.s.xres * 3)) != 0;
    free(pixels);
    free(rgbbytes);
    return ok;
}

}  // namespace sim

namespace simfb {

void reset() {
    if (st.shown != nullptr) munmap(st.shown, st.shownlen);
    st.shown = nullptr;
    sim::framebuffer(1280, 720, 16);
    const char *env = getenv("PIRT_SIM_FB");
    unsigned w, h, b;
    if (env != nullptr && sscanf(env, "%ux%ux%u", &w, &h, &b) == 3) sim::framebuffer(w, h, b);
}

int open() {
    init();
    if (!st.present) {
        errno = ENOENT;
        return -1;
    }
    return dup(st.fd);
}

int memfd() {
    init();
    return st.present ? st.fd : -1;
}

void ensure(uint64_t bytes) { resize(bytes); }

int ioctl(unsigned long request, void *arg) {
    switch (request) {
    case FBIOGET_VSCREENINFO:
        fillvar(*static_cast<fb_var_screeninfo *>(arg));
        return 0;
    case FBIOPUT_VSCREENINFO: {
        fb_var_screeninfo &v = *static_cast<fb_var_screeninfo *>(arg);
        if (!accepted(v)) {
            errno = EINVAL;
            return -1;
        }
        bool change = v.xres != st.s.xres || v.yres != st.s.yres || v.bits_per_pixel != st.s.bits;
        // A change shows the picture that is about to go; the end of the
        // process asks for a single page, and shows the last one if no
        // change has shown it.
        bool last = !change && v.yres_virtual == v.yres && !st.changed;
        if ((change || last) && envshot() != nullptr) sim::screenshot(envshot());
        st.changed = st.changed || change;
        uint32_t keep = st.s.yoffset;
        setgeometry(v.xres, v.yres, v.yres_virtual, v.bits_per_pixel);
        if (!change && keep + st.s.yres <= st.s.yvres) st.s.yoffset = keep;
        fillvar(v);
        return 0;
    }
    case FBIOGET_FSCREENINFO: {
        if (st.fixedrefused) {
            errno = EINVAL;
            return -1;
        }
        fb_fix_screeninfo &f = *static_cast<fb_fix_screeninfo *>(arg);
        memset(&f, 0, sizeof f);
        strcpy(f.id, "pirt sim");
        f.smem_len = st.s.linelength * st.s.yvres;
        f.line_length = st.zeroline ? 0 : st.s.linelength;
        f.visual = st.s.bits == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
        return 0;
    }
    case FBIOPUTCMAP: {
        const fb_cmap &c = *static_cast<const fb_cmap *>(arg);
        if (c.start >= 256 || c.len > 256 - c.start) {
            errno = EINVAL;
            return -1;
        }
        for (uint32_t i = 0; i < c.len; ++i) {
            st.s.red[c.start + i] = c.red[i];
            st.s.green[c.start + i] = c.green[i];
            st.s.blue[c.start + i] = c.blue[i];
        }
        ++st.s.cmapwrites;
        return 0;
    }
    case FBIOPAN_DISPLAY: {
        const fb_var_screeninfo &v = *static_cast<const fb_var_screeninfo *>(arg);
        if (v.yoffset + st.s.yres > st.s.yvres) {
            errno = EINVAL;
            return -1;
        }
        st.s.yoffset = v.yoffset;
        return 0;
    }
    case FBIO_WAITFORVSYNC:
        ++st.s.vsyncs;
        return 0;
    case FBIOBLANK:
        st.s.blanked = reinterpret_cast<uintptr_t>(arg) != FB_BLANK_UNBLANK;
        return 0;
    }
    errno = EINVAL;
    return -1;
}

}  // namespace simfb
