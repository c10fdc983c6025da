// The viewer's reader of the link (link.h).
#include "link.h"

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include "graphics/screen/pixels.h"

namespace viewlink {

namespace {

// A short read counts as a failure just as an error does, so callers never use a partly filled
// record or page.
bool readat(int fd, void *into, size_t n, off_t at) { return pread(fd, into, n, at) == static_cast<ssize_t>(n); }

uint32_t rgb32(const view::viewstate &s, const uint8_t *p) {
    uint32_t w = p[0] | p[1] << 8 | p[2] << 16;
    // The fourth byte is ignored. Bytes 11 22 33 (hex) give w = 0x332211, and with bgr set the
    // outer two change places: 0x112233.
    return s.bgr ? (w & 0xFF) << 16 | (w & 0xFF00) | w >> 16 : w;
}

}  // namespace

bool valid(const view::viewstate &s) {
    if (s.bits != 8 && s.bits != 16 && s.bits != 32) return false;
    if (s.xres == 0 || s.yres == 0 || s.xres > largest || s.yres > largest) return false;
    uint64_t row = uint64_t{s.xres} * (s.bits / 8);
    // Rows may be padded, within bounds: 640 pixels at 16 bits need 1280 bytes, so 1280 to 9216
    // pass.
    if (s.linelength < row || s.linelength > 4 * row + 4096) return false;
    // The order matters: once yvres is at least yres, the unsigned subtraction cannot wrap.
    if (s.yvres < s.yres || s.yoffset > s.yvres - s.yres) return false;
    return uint64_t{s.linelength} * s.yres <= largestpage;
}

bool readstate(int statefd, view::viewstate &out, bool &attached) {
    constexpr off_t frameat = offsetof(view::viewstate, frame);
    uint32_t before, after;
    if (!readat(statefd, &before, sizeof before, frameat) || (before & 1)) return false;
    // The copy stops before keys, so that part of out stays as the caller left it.
    if (!readat(statefd, &out, offsetof(view::viewstate, keys), 0)) return false;
    if (!readat(statefd, &after, sizeof after, frameat) || after != before) return false;
    if (out.magic != view::magic) return false;
    // Set before the geometry is checked, so a false return can still leave attached true; nothing
    // here clears it.
    attached = true;
    return valid(out);
}

bool readpage(int screenfd, const view::viewstate &s, std::vector<uint8_t> &page) {
    size_t bytes = size_t{s.linelength} * s.yres, first = size_t{s.yoffset} * s.linelength;
    struct stat sb;
    // Checked before the resize, so page does not grow for bytes the file lacks. A file cut after
    // this check fails in readat, with page already resized.
    if (fstat(screenfd, &sb) != 0 || uint64_t(sb.st_size) < uint64_t{first} + bytes) return false;  // not there (yet)
    page.resize(bytes);
    return readat(screenfd, page.data(), bytes, static_cast<off_t>(first));
}

// A table per pixel value at 16 bits, made once: the 16-bit layout widened
// as the runtime and the simulated screen widen it.
void convert(const view::viewstate &s, const std::vector<uint8_t> &page, std::vector<uint32_t> &pixels) {
    static std::vector<uint32_t> sixteen;
    if (s.bits == 16 && sixteen.empty()) {
        sixteen.resize(65536);
        for (uint32_t h = 0; h < 65536; ++h) sixteen[h] = rt::rgb565(h);
    }
    pixels.resize(size_t{s.xres} * s.yres);
    for (uint32_t y = 0; y < s.yres; ++y) {
        // Rows lie linelength bytes apart in page but xres apart in pixels, which drops the
        // padding.
        const uint8_t *row = page.data() + size_t{y} * s.linelength;
        uint32_t *out = pixels.data() + size_t{y} * s.xres;
        if (s.blanked)
            std::fill_n(out, s.xres, 0u);
        else if (s.bits == 8)
            for (uint32_t x = 0; x < s.xres; ++x) out[x] = s.palette[row[x]];
        else if (s.bits == 16)
            for (uint32_t x = 0; x < s.xres; ++x) out[x] = sixteen[row[2 * x] | row[2 * x + 1] << 8];
        else
            for (uint32_t x = 0; x < s.xres; ++x) out[x] = rgb32(s, row + 4 * x);
    }
}

}  // namespace viewlink
