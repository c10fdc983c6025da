// The board test's program: the runtime on a real display and real input
// drivers, stage by stage. Each stage ends with a vertical-blank wait (where
// an emulated screen presents, and where the simulated platform keeps a
// picture when asked to) and a line "@@SNAP tag" on the console, then waits
// for a key: the host takes its screendump meanwhile. Lines beginning "@@"
// are for the host; the program ends with status 7.
#include <pirt.h>

namespace {

void say(int32_t dev, const char *s) {
    while (*s != 0) intr8(dev, static_cast<uint8_t>(*s++));
}

void host(const char *what) {
    say(0, "@@");
    say(0, what);
    intr9(0);
}

void snap(const char *tag) {
    intr98();
    say(0, "@@SNAP ");
    say(0, tag);
    intr9(0);
    intr7(1);  // the host's key: the screendump is taken
}

// Lines, a filled box, a dotted line, text in the three fonts and an image
// copy, in colours of the depth's kind.
void scene(int32_t depth, int32_t w, int32_t h) {
    int32_t bg, fg, box, accent;
    if (depth <= 8) {
        bg = 1, fg = 14, box = 40, accent = depth == 0 ? 0x8F : 200;
    } else if (depth == 16) {
        bg = 0x001F, fg = 0xFFE0, box = 0xF800, accent = 0x07E0;
    } else {
        bg = 0x000080, fg = 0xFFFF00, box = 0xFF0000, accent = 0x00FF00;
        if (depth == 32) bg |= int32_t(0xFF000000), fg |= int32_t(0xFF000000), box |= int32_t(0xFF000000), accent |= int32_t(0x80000000);
    }
    for (int32_t y = 0; y < h; ++y) {
        intr43(0, y);
        intr42(w - 1, y, bg);
    }
    for (int32_t y = h / 10; y < h / 3; ++y) {
        intr43(w / 16, y);
        intr42(w / 3, y, box);
    }
    intr43(0, 0);
    intr42(w - 1, h - 1, fg);
    intr43(w - 1, 0);
    intr42(0, h - 1, fg);
    intr43(0, h / 2);
    intr42(w - 1, h / 2 + 20, depth <= 8 ? fg | 0xCC00 : depth < 32 ? fg | int32_t(0xCC000000) : fg);
    for (int32_t i = 0; i < w / 4; ++i) intr41(w / 2 + i, h / 5 + i / 3, accent);
    intr69(depth <= 8 ? 0x1E : depth == 16 ? 0x001FFFE0 : int32_t(0xFFFFFF00));
    intr43(8, h - 60);
    say(6, "Text, 16 rows");
    intr43(8, h - 44);
    say(0x206, "14 rows: pirt on a board");
    intr43(8, h - 28);
    say(0x106, "8 rows: 0123456789 ABCDEF");
    int32_t b = depth < 16 ? 1 : depth == 16 ? 2 : 4;
    static uint8_t img[32 * 16 * 4];
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            uint32_t v = b == 1 ? 32 + (x + y) % 200 : b == 2 ? (x << 11 | y << 6 | 0x1F) : (0xFF000000u | x << 19 | y << 12 | 0x80);
            for (int32_t k = 0; k < b; ++k) img[(y * 32 + x) * b + k] = static_cast<uint8_t>(v >> (8 * k));
        }
    intr81(w - 48, 8, 32, 16, img);
}

void geometry(int32_t w, int32_t h, int32_t depth, const char *tag) {
    intr84(w, h, depth);
    scene(dseg.scrdepth, w, h);
    snap(tag);
}

// The start-up screen as the driver has it, and the console's escapes.
void startstage() {
    say(0, "@@START ");
    intr11(0, dseg.scrwidth0);
    intr8(0, ' ');
    intr11(0, dseg.scrheight0);
    intr8(0, ' ');
    intr11(0, dseg.scrdepth0);
    intr9(0);
    intr8(0, 12);
    intr23(4, 2);
    host("CONSOLE");
    scene(dseg.scrdepth, dseg.scrwidth, dseg.scrheight);
    snap("start");
}

// Mode 19: 320 x 200, 256 colours; the palette; the second page. Then the
// other depths and sizes, and blanking.
void modestages() {
    intr45(19);
    scene(8, 320, 200);
    snap("mode19");
    intr90(1, 0, 120, 60);
    intr90(14, 255, 128, 0);
    snap("palette");
    for (int32_t y = 200; y < 400; ++y) {
        intr43(0, y);
        intr42(319, y, 4);
    }
    intr43(100, 300);
    say(6, "page one");
    intr99(1);
    snap("page1");
    intr99(0);
    snap("page0");

    intr45(18);  // 640 x 480, 16 colours, the exclusive-or depth
    scene(0, 640, 480);
    snap("mode18");
    geometry(640, 480, 16, "depth16");
    geometry(640, 480, 24, "depth24");
    geometry(640, 480, 32, "depth32");
    geometry(800, 600, 16, "large16");

    xintr105(-1);
    snap("blanked");
    xintr105(0);
    snap("unblanked");
}

// The mouse: the host moves it and presses the left button; a box goes
// where the button is down, and the pointer shows where it stopped.
void mousestage() {
    intr84(640, 480, 16);
    scene(16, 640, 480);
    intr77(-1);
    host("MOUSE");
    intr7(1);  // the host has moved and clicked
    for (int32_t still = 0; still < 200; ++still) {
        intr78();
        if (dseg.micedx != 0 || dseg.micedy != 0) still = 0;
        if (dseg.micebut & 1) {
            intr77(0);
            for (int32_t y = -2; y <= 2; ++y) {
                intr43(dseg.micex - 2, dseg.micey + y);
                intr42(dseg.micex + 2, dseg.micey + y, 0xFFFF);
            }
            intr77(-1);
        }
        intr94(1000);
    }
    say(0, "@@POS ");
    intr11(0, dseg.micex);
    intr8(0, ' ');
    intr11(0, dseg.micey);
    intr9(0);
    snap("mouse");
}

// The key state: the host holds Shift, then lets it go. Then frame pacing:
// ten vertical-blank waits, timed by the microsecond clock.
void keysandpacing() {
    host("KEYHOLD");
    intr7(1);
    say(0, "@@KEYS ");
    intr11(0, intr93());
    intr9(0);
    host("KEYRELEASE");
    intr7(1);
    say(0, "@@KEYS ");
    intr11(0, intr93());
    intr9(0);

    intr98();
    int32_t before = intr82();
    for (int32_t i = 0; i < 10; ++i) intr98();
    say(0, "@@VSYNC ");
    intr11(0, (intr82() - before) / 1000);
    intr9(0);
}

}  // namespace

extern "C" int32_t progrm(void) {
    startstage();
    modestages();
    mousestage();
    keysandpacing();
    host("ENDKEY");  // the end waits for a key before the text screen comes back
    *(int32_t *)heaplo = 7;
    return 7;
}
