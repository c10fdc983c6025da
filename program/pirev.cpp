// The board revision report: finds the line of /proc/cpuinfo that begins
// with "Rev", prints the revision code in hexadecimal and its bits 12 to 15
// in decimal, and ends with those bits as the exit status.
//
// Written as the compiler would write it: every variable lives in a frame of
// the frame and heap area, reached through the display, and a function's
// result passes through the result cell.
#include <pirt.h>

#include <stddef.h>

#include <array>

namespace {

// A compiled string: the last byte carries bit 7.
template <size_t N>
constexpr std::array<uint8_t, N - 1> compiled(const char (&s)[N]) {
    std::array<uint8_t, N - 1> out{};
    for (size_t i = 0; i + 1 < N; ++i) out[i] = static_cast<uint8_t>(s[i]);
    out[N - 2] |= 0x80;
    return out;
}

constexpr auto cpuinfo = compiled("/proc/cpuinfo");
constexpr auto failed = compiled("Failed to open /proc/cpuinfo");
constexpr auto revlabel = compiled("Rev:\t$");
constexpr auto modellabel = compiled("Model:\t");

int32_t &word(uint8_t *base, int index) { return reinterpret_cast<int32_t *>(base)[index]; }

int32_t &result() { return word(heaplo, 0); }

// Level-0 frame: the result cell, then the main program's variables.
enum { Ch = 1, Rev = 2, Model = 3, frame0size = 16 };
// OpenCpuinfo's frame, at level 1: its parameter, then its local.
enum { Name = 0, Handle = 1, frame1size = 8 };

constexpr int32_t eof = 26, lf = 10, all = -1, none = 0;

// Opens the file named by Name on the input side of device 3, unbuffered.
// Returns true through the result cell when that worked; errors are
// recorded, not fatal, while it tries.
void OpenCpuinfo() {
    uint8_t *saved = dseg.base1;
    dseg.base1 = dseg.heapptr;
    dseg.heapptr += frame1size;
    uint8_t *frame = dseg.base1;

    intr17(none);
    word(frame, Handle) = intr29(reinterpret_cast<const uint8_t *>(word(frame, Name)), 0);
    intr24(word(frame, Handle), 'i');
    intr13(3);
    if (intr22() != 0) {
        result() = 0;
    } else {
        intr17(all);
        result() = -1;
    }

    dseg.heapptr = dseg.base1;
    dseg.base1 = saved;
}

// Reads past a line feed; true when the line begins with "Rev". Empty lines
// are lines too: a 64-bit kernel puts an empty line right before the board's
// lines. A character that does not match is dropped, so a line that is only
// "R" or "Re" hides the line after it.
bool revline(uint8_t *frame) {
    do word(frame, Ch) = intr7(3);
    while (word(frame, Ch) == lf);
    if (word(frame, Ch) != 'R') return false;
    for (char want : {'e', 'v'}) {
        word(frame, Ch) = intr7(3);
        if (word(frame, Ch) != want) return false;
    }
    return true;
}

}  // namespace

extern "C" int32_t progrm(void) {
    dseg.base0 = dseg.heapptr;
    dseg.heapptr += frame0size;
    uint8_t *frame = dseg.base0;

    word(dseg.heapptr, Name) = static_cast<int32_t>(reinterpret_cast<uintptr_t>(cpuinfo.data()));
    OpenCpuinfo();
    if (result() == 0) {
        intr12(0, failed.data());
        result() = 0;
        return result();
    }

    word(frame, Rev) = 0;
    for (;;) {
        word(frame, Ch) = intr7(3);
        if (word(frame, Ch) == eof) break;
        if (word(frame, Ch) != lf) continue;
        if (revline(frame)) {
            word(frame, Rev) = intr26(3);
            break;
        }
        // The end of the file can come in the middle of a match; reading
        // on would be a second read past the end, which is an error.
        if (word(frame, Ch) == eof) break;
    }

    intr12(0, revlabel.data());
    intr27(0, word(frame, Rev));
    intr9(0);
    word(frame, Model) = static_cast<int32_t>((static_cast<uint32_t>(word(frame, Rev)) >> 12) & 15);
    intr12(0, modellabel.data());
    intr11(0, word(frame, Model));
    intr9(0);
    intr9(0);
    result() = word(frame, Model);
    return result();
}
