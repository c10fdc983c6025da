// The character devices: five dispatchers over tables of nine routines, and
// the routines of each device.
#pragma once

#include <stdint.h>

namespace rt {

// Dispatchers: they act on the device in dseg.nowdev.
int32_t openi();
int32_t openo();
int32_t chin();
int32_t chout(int32_t c);
int32_t close();

// True when the last chin read nothing from any device: the device has no
// input side, or its number was refused with error 3 untrapped. Readers that
// wait for a digit use it to stop instead of spinning for ever.
bool chinidle();

// Device routines. Each takes the character for output routines and returns
// the character read for input routines; the others return 0.
using devfn = int32_t (*)(int32_t c);

int32_t dumio(int32_t);

// console: devices 0 and 1
int32_t conout(int32_t c);
int32_t openi0(int32_t);
int32_t chin0(int32_t);
int32_t openi1(int32_t);
int32_t chin1(int32_t);
void putcharnow(uint8_t b);
uint8_t readstd();

// file: device 3
int32_t openi3(int32_t);
int32_t openo3(int32_t);
int32_t chin3(int32_t);
int32_t chout3(int32_t c);
int32_t close3(int32_t);

// printers: devices 2 and 5
int32_t prout(int32_t c);
int32_t openo5(int32_t);
int32_t prout5(int32_t c);
int32_t close5(int32_t);

// graphics screen: device 6
int32_t openo6(int32_t);

// string ring: device 8
int32_t psopni(int32_t);
int32_t psopno(int32_t);
int32_t psin(int32_t);
int32_t psout(int32_t c);

}  // namespace rt
