// Goal: device 3 reads and writes files unbuffered or through 1024-byte
// buffers with exactly one system call a byte unbuffered and one a block
// buffered, reports end of file once, and turns every failure into error 3 with its fallback.
// Method: real temporary files; the simulated platform records every read and
// write with its size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "devices/devices.h"
#include "process/process.h"
#include "rig.h"

namespace {

int32_t openfile(const std::string &name, int32_t mode = 0) {
    return intr29(rig::compiled(name).data(), mode);
}

// Sizes asked for by the reads (op 'r') or writes ('w') on fd, in order.
std::vector<size_t> sizes(int fd, char op) {
    std::vector<size_t> v;
    for (size_t i = 0; i < sim::ncalls(); ++i)
        if (sim::calls(i).fd == fd && sim::calls(i).op == op) v.push_back(sim::calls(i).size);
    return v;
}

std::vector<ssize_t> results(int fd, char op, size_t from) {
    std::vector<ssize_t> v;
    for (size_t i = from; i < sim::ncalls(); ++i)
        if (sim::calls(i).fd == fd && sim::calls(i).op == op) v.push_back(sim::calls(i).result);
    return v;
}

std::string readside() {
    std::string s;
    for (int32_t c = intr7(3); c != 26; c = intr7(3)) s += static_cast<char>(c);
    return s;
}

TEST(FileOpen, NameRules) {
    std::string path = rig::tempfile("x");
    struct {
        std::string text;  // taken as written, not compiled
        bool opens;
    } cases[] = {
        {path + "\xA0", true},           // compiled, ending in a space with bit 7
        {"   " + path + " more", true},  // leading spaces skipped, a space ends it
        {path + ",5", true},
        {path + "\t", true},
        {path + "\x7F", true},
        {std::string(path).append(1, '\0'), true},
        {path.substr(0, path.size() - 1) + static_cast<char>(path.back() | 0x80) + "junk", true},
        {",", false},  // an empty name goes to the system, which refuses it
    };
    intr17(0);
    for (auto &c : cases) {
        int32_t fd = intr29(reinterpret_cast<const uint8_t *>(c.text.c_str()), 0);
        EXPECT_EQ(fd >= 0, c.opens) << c.text;
        EXPECT_EQ(intr22(), c.opens ? 0 : 3) << c.text;
        if (fd >= 0) intr32(fd);
    }
}

TEST(FileOpen, NameOf255IsTakenAnd256IsRefused) {
    intr17(0);
    std::string dir = "/tmp/" + std::string(200, 'd');
    mkdir(dir.c_str(), 0700);
    std::string n255 = dir + "/" + std::string(255 - dir.size() - 1, 'f');
    ASSERT_EQ(n255.size(), 255u);
    int32_t fd = openfile(n255, 1);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(intr22(), 0);
    size_t before = sim::ncalls();
    EXPECT_EQ(openfile(n255 + "g", 1), -1);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(access((n255 + "g").c_str(), F_OK), -1);  // nothing was created
    EXPECT_EQ(sim::ncalls(), before);
    intr32(fd);
    unlink(n255.c_str());
    rmdir(dir.c_str());
}

TEST(FileOpen, ModesReadCreateAndNothingElse) {
    intr17(0);
    std::string path = rig::tempfile("old contents");
    EXPECT_EQ(openfile(path, 2), -1);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(openfile(path, -1), -1);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(rig::readfile(path), "old contents");

    mode_t old = umask(022);
    int32_t fd = openfile(path, 1);  // empties it
    umask(old);
    EXPECT_EQ(rig::readfile(path), "");
    std::string fresh = path + "-new";
    old = umask(027);
    int32_t fd2 = openfile(fresh, 1);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 less the umask
    EXPECT_EQ(fcntl(fd2, F_GETFL) & O_ACCMODE, O_WRONLY);
    intr32(fd);
    intr32(fd2);
    unlink(fresh.c_str());

    EXPECT_EQ(openfile("/nonexistent/file"), -1);
    EXPECT_EQ(intr22(), 3);
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t { return openfile("/nonexistent/file"); }), 3);
}

TEST(FileRead, UnbufferedIsOneReadPerByteAndEndOfFileOnce) {
    std::string path = rig::tempfile("ab");
    int32_t fd = openfile(path);
    intr24(fd, 'i');
    intr13(3);
    intr17(0);
    EXPECT_EQ(readside(), "ab");
    EXPECT_EQ(dseg.errnum, 0);
    EXPECT_EQ(sizes(fd, 'r'), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(intr7(3), 26);  // the second empty read is an error
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.lastch, 26);
    EXPECT_EQ(intr7(3), 26);
    EXPECT_EQ(intr22(), 3);
    intr13(3);  // rewinds and forgets the end
    EXPECT_EQ(readside(), "ab");
    EXPECT_EQ(intr22(), 0);
    intr17(-1);
    EXPECT_EQ(rig::run([]() -> int32_t {
                  intr7(3);
                  return 0;
              }),
              0);  // a new run rewinds: 'a'
}

TEST(FileRead, TrappedReadPastTheEndEndsTheRun) {
    std::string path = rig::tempfile("");
    intr24(openfile(path), 'i');
    EXPECT_EQ(rig::run([]() -> int32_t {
                  int32_t first = intr7(3);
                  intr7(3);
                  return first;
              }),
              3);
}

TEST(FileRead, BufferedReadsUpTo1024AtATime) {
    struct {
        size_t length;
        std::vector<ssize_t> reads;
    } cases[] = {{500, {500, 0}}, {1024, {1024, 0}}, {2500, {1024, 1024, 452, 0}}, {0, {0}}};
    for (auto &c : cases) {
        std::string text(c.length, 'q');
        for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
        int32_t fd = openfile(rig::tempfile(text));
        size_t from = sim::ncalls();
        intr24(fd, 'I');
        intr13(3);
        EXPECT_EQ(readside(), text);
        EXPECT_EQ(results(fd, 'r', from), c.reads) << c.length;
        for (size_t s : sizes(fd, 'r')) EXPECT_EQ(s, 1024u);
        intr32(fd);
    }
}

TEST(FileWrite, BufferedWritesWholeBlocksAndFlushesOnClose) {
    std::string path = rig::tempfile("");
    int32_t fd = openfile(path, 1);
    intr24(fd, 'O');
    intr14(3);
    for (int i = 0; i < 1024; ++i) intr8(3, 'a' + i % 26);
    EXPECT_EQ(sizes(fd, 'w'), (std::vector<size_t>{1024}));
    for (int i = 0; i < 10; ++i) intr8(3, '0' + i);
    EXPECT_EQ(sizes(fd, 'w').size(), 1u);
    intr15(3);
    intr15(3);  // nothing left the second time
    EXPECT_EQ(sizes(fd, 'w'), (std::vector<size_t>{1024, 10}));
    EXPECT_EQ(rig::readfile(path).substr(1024), "0123456789");
    EXPECT_EQ(dseg.outinx, 0);
}

TEST(FileWrite, OpeningForOutputDropsWaitingBytesAndRewinds) {
    std::string path = rig::tempfile("");
    int32_t fd = openfile(path, 1);
    intr24(fd, 'O');
    intr14(3);
    intr255(3, reinterpret_cast<const uint8_t *>("dropped"));
    intr14(3);
    intr255(3, reinterpret_cast<const uint8_t *>("kept"));
    intr15(3);
    intr14(3);
    intr255(3, reinterpret_cast<const uint8_t *>("K"));
    intr15(3);
    EXPECT_EQ(rig::readfile(path), "Kept");
}

TEST(FileWrite, UnbufferedIsOneWritePerByte) {
    std::string path = rig::tempfile("");
    int32_t fd = openfile(path, 1);
    intr24(fd, 'o');
    intr14(3);
    intr11(3, -42);
    EXPECT_EQ(sizes(fd, 'w'), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(rig::readfile(path), "-42");
}

TEST(FileWrite, BufferedBeforeAnyOpenGoesThroughByteByByte) {
    std::string path = rig::tempfile("");
    int32_t fd = openfile(path, 1);
    intr24(fd, 'O');
    intr8(3, 'z');
    EXPECT_EQ(rig::readfile(path), "z");
    EXPECT_EQ(dseg.outinx, 0);
}

// Bytes waiting in the buffer when a run ends reach the file however the run
// ends, also when the next run begins (its set-up empties the buffer).
int endway;
std::string target;
int32_t writesandends() {
    if (intr19() != 0) return 0;  // the run after a restart writes nothing
    intr24(openfile(target, 1), 'O');
    intr14(3);
    intr255(3, reinterpret_cast<const uint8_t *>("hello"));
    switch (endway) {
    case 1: sdiv(1, 0); break;  // a trapped error
    case 2: intr16(7); break;
    case 3: intr6(); break;
    }
    return 0;
}

TEST(FileWrite, WaitingBytesAreWrittenWhenTheRunEnds) {
    struct {
        int way;
        int32_t endvalue;
    } cases[] = {{0, 0}, {1, 1}, {2, 7}, {3, 0}};
    for (auto c : cases) {
        target = rig::tempfile("");
        endway = c.way;
        EXPECT_EQ(rig::run(writesandends), c.endvalue) << c.way;
        EXPECT_EQ(rig::readfile(target), "hello") << c.way;
        dseg.rerunf = 0;
    }
}

TEST(FileRead, AHandleThatCannotBeReadIsErrorThreeFromTheFirstRead) {
    intr17(0);
    std::string path = rig::tempfile("data");
    int32_t closed = openfile(path);
    intr32(closed);
    int32_t writeonly = openfile(path + "-w", 1);
    unlink((path + "-w").c_str());
    for (int32_t handle : {closed, writeonly, 57, -1}) {
        for (int32_t letter : {'i', 'I'}) {
            intr24(handle, letter);
            intr13(3);
            EXPECT_EQ(intr7(3), 26) << handle;
            EXPECT_EQ(intr22(), 3) << handle << " " << char(letter);  // not an empty file
        }
    }
    intr32(writeonly);
}

TEST(FileWrite, FailuresAreErrorThree) {
    intr17(0);
    std::string path = rig::tempfile("");
    int32_t ro = openfile(path);  // read-only: every write fails
    intr24(ro, 'o');
    intr14(3);
    intr8(3, 'a');
    EXPECT_EQ(intr22(), 3);

    intr24(ro, 'O');
    intr14(3);
    for (int i = 0; i < 1024; ++i) intr8(3, 'b');
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.outinx, 0);  // the block is lost

    for (int i = 0; i < 5; ++i) intr8(3, 'c');
    intr15(3);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.outinx, 5);  // the flush keeps them
    intr15(3);
    EXPECT_EQ(intr22(), 3);  // and tries them again
    EXPECT_EQ(dseg.outinx, 5);
    // Attaching another handle sends them to their own handle first: they
    // fail there once more, and never land in the other file.
    std::string other = rig::tempfile("");
    int32_t rw = openfile(other, 1);
    intr24(rw, 'O');
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.outinx, 0);
    intr15(3);
    EXPECT_EQ(intr22(), 0);
    EXPECT_EQ(rig::readfile(other), "");
    intr32(rw);
    intr32(ro);
}

// A program that closes the handle without closing device 3 first, or
// attaches another handle, keeps what it wrote; one that attaches a new
// input handle reads the new file from its first byte, not the old one's
// buffered rest.
TEST(FileHandles, ClosingOrReplacingAHandleLosesNothingAndMixesNothing) {
    std::string save = rig::tempfile("");
    int32_t out = openfile(save, 1);
    intr24(out, 'O');
    intr14(3);
    std::string game(890, 'g');
    game += " in room 7";
    intr255(3, reinterpret_cast<const uint8_t *>(game.c_str()));
    intr32(out);  // no intr15 first
    EXPECT_EQ(intr22(), 0);
    EXPECT_EQ(rig::readfile(save), game);

    std::string first = rig::tempfile("first file"), second = rig::tempfile("second");
    std::string a = rig::tempfile(""), b = rig::tempfile("");
    int32_t fa = openfile(a, 1), fb = openfile(b, 1);
    intr24(fa, 'O');
    intr14(3);
    intr255(3, reinterpret_cast<const uint8_t *>("for a"));
    intr24(fb, 'O');  // a's bytes go to a, not on to b
    intr255(3, reinterpret_cast<const uint8_t *>("for b"));
    intr15(3);
    EXPECT_EQ(rig::readfile(a), "for a");
    EXPECT_EQ(rig::readfile(b), "for b");
    intr32(fa);
    intr32(fb);

    int32_t in1 = openfile(first);
    intr24(in1, 'I');
    intr13(3);
    EXPECT_EQ(intr7(3), 'f');  // the rest of "first file" is now buffered
    int32_t in2 = openfile(second);
    intr24(in2, 'I');  // no intr13: a program that loads a second time
    EXPECT_EQ(readside(), "second");
    EXPECT_EQ(intr22(), 0);
    intr32(in1);
    intr32(in2);
}

// Closing the handle fails where its waiting bytes cannot be written: error
// 3 at the close, and the handle is closed all the same.
TEST(FileHandles, AFailedSendAtTheCloseIsErrorThree) {
    intr17(0);
    int32_t ro = openfile(rig::tempfile("x"));
    intr24(ro, 'O');
    intr14(3);
    intr255(3, reinterpret_cast<const uint8_t *>("lost"));
    intr32(ro);
    EXPECT_EQ(intr22(), 3);
    intr32(ro);
    EXPECT_EQ(intr22(), 3) << "it was closed";
}

TEST(FileHandles, AttachCloseAndDefaults) {
    EXPECT_EQ(dseg.infd, 0);
    EXPECT_EQ(dseg.outfd, 0);
    intr17(0);
    dseg.eofflag = 26;
    intr24(7, 'x');
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.infd, 0);
    EXPECT_EQ(dseg.eofflag, 26);
    intr24(7, 'I');
    EXPECT_EQ(dseg.infd, 7);
    EXPECT_EQ(dseg.inbufflg, 'I');
    EXPECT_EQ(dseg.eofflag, 0);
    intr24(8, 'o');
    EXPECT_EQ(dseg.outfd, 8);
    EXPECT_EQ(dseg.outbufflg, 'o');
    intr32(-1);
    EXPECT_EQ(intr22(), 3);
    int32_t fd = openfile(rig::tempfile(""));
    intr32(fd);
    EXPECT_EQ(intr22(), 0);
    intr32(fd);
    EXPECT_EQ(intr22(), 3);
}

// Offsets are 64 bits wide: device 3 opens, reads and writes a file past
// 2 GiB, where a 32-bit offset refuses the open (EOVERFLOW) and the write
// (EFBIG). The files are sparse, and the test moves the handle there itself
// (device 3 reads and writes from where its handle stands).
TEST(FileOffsets, PastTwoGigabytesBothWays) {
    constexpr off_t past = (off_t{1} << 31) + 4096;
    std::string path = rig::tempfile("");
    {
        int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, past + 100), 0);
        ASSERT_EQ(pwrite(fd, "far", 3, past), 3);
        ::close(fd);
    }
    int32_t in = openfile(path, 0);
    ASSERT_GE(in, 0) << "a file past 2 GiB opens for reading";
    intr24(in, 'i');
    intr13(3);
    ASSERT_EQ(lseek(in, past, SEEK_SET), past);
    EXPECT_EQ(intr7(3), 'f');
    EXPECT_EQ(intr7(3), 'a');
    EXPECT_EQ(intr7(3), 'r');
    intr32(in);

    std::string out = rig::tempfile("");
    int32_t fd = openfile(out, 1);
    ASSERT_GE(fd, 0);
    intr24(fd, 'O');
    intr14(3);
    ASSERT_EQ(lseek(fd, past, SEEK_SET), past);
    for (char c : std::string("beyond")) intr8(3, c);
    intr15(3);
    intr32(fd);
    EXPECT_EQ(dseg.errnum, 0);
    int back = ::open(out.c_str(), O_RDONLY);
    char got[6] = {};
    EXPECT_EQ(pread(back, got, 6, past), 6);
    ::close(back);
    EXPECT_EQ(std::string(got, 6), "beyond");
    unlink(path.c_str());
    unlink(out.c_str());
}

}  // namespace

namespace {

// The descriptor of this process whose link names a memory file of the
// simulated device (memfd:card, memfd:fb0), -1 for none.
int devicefd(const char *name) {
    for (int fd = 3; fd < 256; ++fd) {
        char link[64], to[256];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, to, sizeof to - 1);
        if (n <= 0) continue;
        to[n] = 0;
        if (strstr(to, name) != nullptr && !sim::holds(fd)) return fd;
    }
    return -1;
}

std::string kept;  // the program's file, for the run below

// The runtime's own descriptors (the screen's or the display card's, the
// mouse's, the keyboard's, the printer's) are no handles of the program's:
// closing one is error 3 and leaves it open, so the program's next file
// never takes its number, and the end's return to the text screen neither
// closes the program's file nor draws into it.
TEST(FileHandles, TheRuntimesOwnDescriptorsAreNotTheProgramsToClose) {
    for (bool card : {false, true}) {
        sim::framebuffer(640, 480, 32);
        if (card) sim::kms(true, false);
        sim::mouse(true);
        sim::eventdevice(true);
        sim::printer(true);
        kept = rig::tempfile("");
        char name[] = "prog";
        char *argv[] = {name, nullptr};
        rig::Stdin in("k");
        rig::Stdout out;
        int32_t status = rt::pirtmain(1, argv, []() -> int32_t {
            intr45(19);
            int display = devicefd(sim::kmsstate().opens > 0 ? "memfd:card" : "memfd:fb0");
            int32_t refused = 0;
            for (int fd : {display, int(dseg.fbfd), int(dseg.micefd), int(dseg.kdfd), int(dseg.printfd)}) {
                intr17(0);
                intr32(fd);
                if (fd > 2 && intr22() == 3 && fcntl(fd, F_GETFD) != -1) ++refused;
            }
            int32_t handle = openfile(kept, 1);
            intr24(handle, 'O');
            intr14(3);
            intr255(3, reinterpret_cast<const uint8_t *>("kept\xa1"));  // "kept!"
            intr15(3);
            intr32(handle);
            *(int32_t *)heaplo = refused;
            return refused;
        });
        EXPECT_EQ(status, card ? 4 : 5) << (card ? "the card" : "/dev/fb0") << ": each refused and still open";
        struct stat sb {};
        EXPECT_EQ(stat(kept.c_str(), &sb), 0);
        EXPECT_EQ(sb.st_size, 5) << "the program's file, and nothing of the screen's";
        rt::resetstate();
        sim::reset();
    }
}

}  // namespace
