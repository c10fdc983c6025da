#include "graphics/draw/clip.h"

namespace rt {

bool clipspan(int64_t x, int64_t y, int64_t n, uint32_t size, span &s) {
    rect r = {x, y, n, 1};
    if (!cliprect(r)) return false;
    uint64_t first = uint64_t(r.y) * uint32_t(dseg.scrwidth) + uint64_t(r.x);  // in pixels
    uint64_t count = uint64_t(r.w);
    if ((first + count) * size > dseg.framelen) {  // the mapping ends inside the run
        uint64_t room = dseg.framelen / size;
        if (first >= room) return false;
        count = room - first;
    }
    s = {dseg.framebuf + first * size, static_cast<int32_t>(r.x), static_cast<uint32_t>(count)};
    return true;
}

uint8_t *spanat(int32_t x, int32_t y, uint32_t n, uint32_t size) {
    span s;
    return n != 0 && clipspan(x, y, n, size, s) && s.x == x && s.n == n ? s.at : nullptr;
}

uint8_t *blockat(int64_t x, int64_t y, int64_t w, int64_t h, uint32_t size) {
    rect r = {x, y, w, h};
    if (!cliprect(r) || r.x != x || r.y != y || r.w != w || r.h != h) return nullptr;
    // The last row's run ends last.
    uint64_t end = (uint64_t(y + h - 1) * uint32_t(dseg.scrwidth) + uint64_t(x + w)) * size;
    return end <= dseg.framelen ? dseg.framebuf + (uint64_t(y) * uint32_t(dseg.scrwidth) + uint64_t(x)) * size
                                : nullptr;
}

int64_t mappedrows(const rect &r, uint32_t size) {
    // Row y's run ends at byte y * pitch + (x + w) * size: the rows whose
    // end is at most framelen are those up to room / pitch.
    int64_t pitch = int64_t{dseg.scrwidth} * size;
    int64_t room = int64_t{dseg.framelen} - (r.x + r.w) * size;
    if (room < 0 || pitch <= 0) return 0;
    int64_t rows = room / pitch + 1 - r.y;
    return rows < 0 ? 0 : rows > r.h ? r.h : rows;
}

uint64_t mappedbytes(uint64_t at, uint64_t n) {
    if (at >= dseg.framelen) return 0;
    return n < dseg.framelen - at ? n : dseg.framelen - at;
}

}  // namespace rt
