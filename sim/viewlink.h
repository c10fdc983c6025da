// The link between a program on the simulated platform and the viewer that
// shows its screen (viewer/): a folder named by PIRT_SIM_VIEW holding
//   screen  the simulated framebuffer's memory, every page of it;
//   state   one viewstate record, mapped by both processes;
//   mice    a FIFO of 3-byte PS/2 packets, read as /dev/input/mice.
// The program writes the screen and the geometry half of the record; the
// viewer writes the key-state half and the packets.
#pragma once

#include <stdint.h>

namespace view {

constexpr uint32_t magic = 0x56524950;  // "PIRV"

struct viewstate {
    uint32_t magic;
    // Odd while the program changes the fields below it, then even again and
    // one higher: a reader that sees the same even number before and after
    // its read has read one consistent state. Each change of what is shown
    // (a mode, a pan, the palette, blanking) and each wait for the vertical
    // blank moves it on.
    uint32_t frame;
    uint32_t xres, yres, yvres, bits, linelength, yoffset;
    uint32_t blanked;  // 1 while the display is blanked
    uint32_t bgr;      // 1 when a 32-bit pixel holds blue in its third byte
    uint32_t palette[256];  // 0x00RRGGBB, the 8-bit screen's colours
    // Written by the viewer: the key bitmap of /dev/input/event0 (bit n of
    // byte n / 8 for key code n) and the lock flags of the console.
    uint8_t keys[16];
    uint8_t lockflags;
    // Written by the program: the waits for the vertical blank it has made,
    // the frames a script's "frame N" counts (for the viewer's recording).
    uint32_t vsyncs;
};

}  // namespace view
