// The in-process test rig. Every test starts with the state record, the frame
// and heap area and the simulated platform as at process start.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "process/process.h"
#include "pirt.h"
#include "sim.h"

namespace rig {

// Runs fn as one run of the program, as main would after start-up (heap
// reset, per-run set-up, command line fed to device 8, stack mark), and
// returns the end value however the run ended. Restarts through intrinsic 6
// run fn again. traps is -1 and errnum 0, as after start-up.
int32_t run(int32_t (*fn)());

// Sets the command line that run feeds to device 8 (program name first).
void args(std::initializer_list<const char *> words);

// While alive, standard output (descriptor 1, the runtime's console; or
// the descriptor given, 2 for standard error) goes to a memory file; text()
// is what was written since. The test framework reports elsewhere, so a
// failure inside the capture is still seen.
class Stdout {
public:
    explicit Stdout(int fd = 1);
    ~Stdout();
    std::string text() const;

private:
    int fd_, saved_, file_;
};

// While alive, standard input is a pipe holding the given bytes (then end of
// input, unless keepopen, in which case a read waits for ever).
class Stdin {
public:
    explicit Stdin(const std::string &bytes, bool keepopen = false);
    ~Stdin();

private:
    int saved_, writer_;
};

// Device 8 as a test's text pipe: give empties it and writes s into it;
// taken reads it to its end.
void give(const std::string &s);
std::string taken();

// s as a compiled string (bit 7 set on its last byte), with a zero after it
// for the readers that stop at one.
std::vector<uint8_t> compiled(const std::string &s);

// Writes a temporary file and gives its path; removed at the end of the test.
std::string tempfile(const std::string &contents);
std::string readfile(const std::string &path);

// The process's open descriptors, counted: a leak shows as a rise.
size_t descriptors();

}  // namespace rig
