// The viewer's side of the link (sim/viewlink.h): the state record and the
// shown page read from the program's files, and the page as pixels. The
// files are the program's to write, and it may cut them short or fill them
// with anything: they are read with pread into memory of the viewer's own,
// never mapped, and every field is checked before it is used. No SDL here:
// the fuzz driver runs this reader too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "viewlink.h"

namespace viewlink {

// The largest screen shown: 8192 pixels each way, 256 MiB a page.
constexpr uint32_t largest = 8192;
constexpr uint64_t largestpage = uint64_t{256} << 20;

// A geometry the window can show from a page of the screen file: every field
// in range and consistent with the others.
bool valid(const view::viewstate &s);

// One consistent copy of the state, or false while the program changes it
// (the frame counter is odd, or moved meanwhile) or when it is no state a
// window can show; attached once its magic number is there.
bool readstate(int statefd, view::viewstate &out, bool &attached);

// The shown page of a valid state from the screen file into page; false
// when the file does not hold it (not there yet, or cut short).
bool readpage(int screenfd, const view::viewstate &s, std::vector<uint8_t> &page);

// A valid state's page (as readpage read it) as 0xRRGGBB values, xres by
// yres: through the palette at 8 bits, by the 16-bit layout, or as words.
void convert(const view::viewstate &s, const std::vector<uint8_t> &page, std::vector<uint32_t> &pixels);

}  // namespace viewlink
