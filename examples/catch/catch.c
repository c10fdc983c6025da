/* Catch: blocks fall, the paddle catches them. Left and Right move the
 * paddle (read from the key state, so holding a key keeps it moving), q
 * quits; the score is printed at the end. A game paced by the vertical
 * blank, whose blocks fall where the random generator says: on the
 * simulated platform's virtual clock, a script of its input plays it the
 * same way every time (catch.script, tested against expected/). */
#include <pirt.h>

enum { width = 320, height = 200, paddle = 40, block = 12 };

static void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour) {
    for (int32_t r = 0; r < h; ++r) {
        intr43(x, y + r);
        intr42(x + w - 1, y + r, colour);
    }
}

static void say(int32_t x, int32_t y, const char *text, int32_t number) {
    intr43(x, y);
    intr255(6, (const uint8_t *)text);
    intr11(6, number);
}

int32_t progrm(void) {
    int32_t px = (width - paddle) / 2, bx = intr1(width - block), by = 0, score = 0, missed = 0;
    intr84(width, height, 16);
    intr69(0xFFFF);                       /* white text, transparent */
    for (int32_t frame = 0; frame < 600; ++frame) {
        int32_t keys = intr93();
        if (keys & (1 << 10)) px -= 4;    /* Left held */
        if (keys & (1 << 8)) px += 4;     /* Right held */
        if (px < 0) px = 0;
        if (px > width - paddle) px = width - paddle;
        by += 3;
        if (by + block >= height - 8) {   /* at the paddle's row */
            if (bx + block > px && bx < px + paddle) ++score; else ++missed;
            bx = intr1(width - block);
            by = 0;
        }
        intr40();
        box(bx, by, block, block, 0xF800);
        box(px, height - 8, paddle, 6, 0x07E0);
        say(0, 0, "caught ", score);
        say(200, 0, "missed ", missed);
        intr98();                         /* one frame */
        if (intr33() && intr89() == 'q') break;
    }
    intr45(3);                            /* the text screen back */
    intr255(0, (const uint8_t *)"caught ");
    intr11(0, score);
    intr255(0, (const uint8_t *)", missed ");
    intr11(0, missed);
    intr9(0);
    *(int32_t *)heaplo = 0;
    return 0;
}
