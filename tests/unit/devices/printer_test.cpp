// Goal: device 2 sends each byte at once and never complains; device 5 sends
// 256-byte blocks, flushes at close and at the end of a run, and reports a
// printer that is missing or refuses data as error 3. Method: the simulated
// printer, present or absent, records every write and its size.
#include <gtest/gtest.h>

#include <vector>

#include "devices/devices.h"
#include "platform/platform.h"
#include "rig.h"

#include <fcntl.h>

namespace {

void openprinter(bool present, size_t capacity = SIZE_MAX) {
    sim::printer(present, capacity);
    dseg.printfd = pf::open("/dev/usb/lp0", O_WRONLY);
}

std::vector<size_t> writes() {
    std::vector<size_t> v;
    for (size_t i = 0; i < sim::ncalls(); ++i)
        if (sim::calls(i).fd == dseg.printfd && sim::calls(i).op == 'w') v.push_back(sim::calls(i).size);
    return v;
}

std::string printed() {
    uint8_t buf[4096];
    size_t n = sim::printed(buf, sizeof buf);
    return std::string(reinterpret_cast<char *>(buf), n);
}

void send(int32_t dev, int n) {
    for (int i = 0; i < n; ++i) intr8(dev, 'A' + i % 26);
}

TEST(Printer, BufferedSendsBlocksOf256AndTheRestAtClose) {
    openprinter(true);
    send(5, 256);
    EXPECT_EQ(writes(), (std::vector<size_t>{256}));
    EXPECT_EQ(dseg.prinx, 0);
    send(5, 44);
    intr15(5);
    intr15(5);
    EXPECT_EQ(writes(), (std::vector<size_t>{256, 44}));
    EXPECT_EQ(printed().size(), 300u);
}

TEST(Printer, OpeningDropsWaitingBytes) {
    openprinter(true);
    send(5, 10);
    intr14(5);
    intr15(5);
    EXPECT_TRUE(writes().empty());
}

TEST(Printer, UnbufferedSendsEachByteAndInputIsNothing) {
    openprinter(true);
    send(2, 3);
    EXPECT_EQ(writes(), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(printed(), "ABC");
    EXPECT_EQ(intr7(2), 0);
    EXPECT_EQ(intr7(5), 0);
}

TEST(Printer, MissingPrinter) {
    openprinter(false);
    EXPECT_EQ(dseg.printfd, -1);
    intr17(0);
    send(2, 10);
    EXPECT_EQ(intr22(), 3);  // each byte to a missing printer is an error
    send(5, 10);
    EXPECT_EQ(intr22(), 0);  // only collected so far
    intr15(5);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.prinx, 10);  // kept for the next try
    intr14(5);
    send(5, 256);
    EXPECT_EQ(intr22(), 3);  // once for the block
    EXPECT_EQ(dseg.prinx, 0);
}

TEST(Printer, RefusedFlushKeepsTheBytesForTheNextClose) {
    openprinter(true, 300);
    intr17(0);
    send(5, 256);
    send(5, 100);
    intr15(5);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.prinx, 100);
    sim::printer(true);  // the printer takes data again
    intr15(5);
    EXPECT_EQ(intr22(), 0);
    EXPECT_EQ(printed().size(), 356u);
}

int32_t leaves(void) {
    intr255(5, reinterpret_cast<const uint8_t *>("left in the buffer"));
    rt::resultcell() = 4;
    return 4;
}

TEST(Printer, EndOfTheProcessFlushes) {
    sim::printer(true);
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(rt::pirtmain(1, argv, leaves), 4);
    EXPECT_EQ(printed(), "left in the buffer");
    EXPECT_EQ(dseg.errnum, 0);
}

TEST(Printer, EndOfTheProcessWithoutPrinterReportsErrorThree) {
    sim::printer(false);
    char name[] = "prog";
    char *argv[] = {name, nullptr};
    rig::Stdout out;
    EXPECT_EQ(rt::pirtmain(1, argv, leaves), 4);
    EXPECT_EQ(out.text(), "\a\r\nRUN-TIME ERROR 3: I/O\r\n");
}

}  // namespace

namespace {

// A process dying of a signal writes out the block waiting for the printer
// (and the file side's), as they stand, with no error.
TEST(Printer, ADyingProcessSendsTheWaitingBlock) {
    openprinter(true);
    send(5, 300);
    EXPECT_EQ(printed().size(), 256u);
    rt::rescue5();
    EXPECT_EQ(printed().size(), 300u);
    EXPECT_EQ(dseg.prinx, 0);
    rt::rescue5();  // nothing twice
    EXPECT_EQ(printed().size(), 300u);
    EXPECT_EQ(intr22(), 0);
}

}  // namespace
