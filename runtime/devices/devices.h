// The character devices' own routines: the console (devices 0 and 1, with
// the runtime's message writer and the cursor), the file (3), the printers
// (2 and 5) and the string ring (8). The table that routes device numbers to
// them is one layer up, in dispatch/.
//
// Each device routine takes the character for output routines and returns
// the character read for input routines; the others return 0.
#pragma once

#include <stdint.h>

namespace rt {

// console: devices 0 and 1
int32_t conout(int32_t c);
int32_t openi0(int32_t);
int32_t chin0(int32_t);
int32_t openi1(int32_t);
int32_t chin1(int32_t);
void putcharnow(uint8_t b);  // one byte to standard output, at once
uint8_t readstd();           // one byte from standard input; 0 when none came
void text(const char *s);    // a zero-terminated message, byte by byte, past the devices
void crlf();                 // carriage return and line feed the same way
void cursor(bool show);      // the console cursor on or off
bool hiddencursor();         // the runtime hid it last

// The status of a run that ended because the terminal hung up: what a
// process killed by the hang-up signal reports, 128 + 1.
constexpr int32_t hangupstatus = 129;

// A key is waiting: an extended key's scan code, or bytes on standard input.
bool keyhit();

// One byte from standard input with DEL read as backspace and escapes as
// they come: the keys of a reader that knows no sequences (device 6). The
// readers that do take keys whole (keyboard.h).
int32_t keybyte();

// The event device whose key state intrinsic 93 reads: event0 when it is a
// keyboard, else the first event device that is; -1 when none opens.
int openkeyboard();

// file: device 3
int32_t openi3(int32_t);
int32_t openo3(int32_t);
int32_t chin3(int32_t);
int32_t chout3(int32_t c);
int32_t close3(int32_t);  // also the flush of its buffered output at the end of a run

// printers: devices 2 and 5
int32_t prout(int32_t c);
int32_t openo5(int32_t);
int32_t prout5(int32_t c);
int32_t close5(int32_t);
// The output buffers of device 3 and device 5 written out as they stand,
// without raising errors: for a process dying of a signal.
void rescue3();
void rescue5();

// the mouse: /dev/input/mice
bool openmouse();           // opened (intrinsic 85) and centred; false when it cannot be
int32_t *mouseposition();   // one packet read, the clamped position (intrinsic 86)
void resetmouse();          // its descriptor given back

// string ring: device 8
int32_t psopni(int32_t);
int32_t psopno(int32_t);
int32_t psin(int32_t);
int32_t psout(int32_t c);

}  // namespace rt
