// Goal: each sound call starts one player in the background, chosen by the
// ".wav" test, with the name as one safe argument and its output thrown away,
// and leaves no zombie. Method: stand-in aplay and omxplayer scripts first on
// the search path record their arguments, one per line, then the run ends.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "rig.h"
#include "system/system.h"

namespace {

std::string dir;

// Each stand-in appends one line, in one write: its name, its argument
// count and its arguments between brackets. It prints some noise first,
// which must go nowhere.
void standins() {
    char tmpl[] = "/tmp/pirt-players-XXXXXX";
    dir = mkdtemp(tmpl);
    for (const char *player : {"aplay", "omxplayer"}) {
        std::string path = dir + "/" + player;
        std::ofstream f(path);
        f << "#!/bin/sh\n"
             "echo noise\necho noise >&2\n"
             "line=\"" << player << " $#\"\n"
             "for a in \"$@\"; do line=\"$line [$a]\"; done\n"
             "printf '%s\\n' \"$line\" >> " << dir << "/log\n";
        f.close();
        chmod(path.c_str(), 0755);
    }
    setenv("PATH", (dir + ":" + getenv("PATH")).c_str(), 1);
}

// The lines logged, once there are n of them (or after 5 seconds).
std::vector<std::string> logs(size_t n) {
    std::vector<std::string> lines;
    for (int tries = 0; tries < 500; ++tries) {
        lines.clear();
        std::ifstream f(dir + "/log");
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        if (lines.size() >= n) break;
        usleep(10000);
    }
    return lines;
}

void clearlog() { unlink((dir + "/log").c_str()); }

std::vector<uint8_t> compiled(const std::string &s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    if (!b.empty()) b.back() |= 0x80;
    b.push_back(0);
    return b;
}

// True once every child of this process has ended and been collected by
// the handler. The look does not collect anything itself (WNOWAIT).
bool nochildren() {
    for (int tries = 0; tries < 300; ++tries) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD) return true;
        usleep(10000);
    }
    return false;
}

// Each test makes its stand-ins in a folder of its own, removed at the end.
class Sound : public testing::Test {
protected:
    void TearDown() override {
        for (const char *f : {"/aplay", "/omxplayer", "/log"}) unlink((dir + f).c_str());
        EXPECT_EQ(rmdir(dir.c_str()), 0);
        dir.clear();
    }
};

TEST_F(Sound, PlayerChosenByWavAndNameGivenWhole) {
    standins();
    signal(SIGCHLD, rt::reapzombies);  // as main installs it
    struct {
        std::string name;
        std::string log;
    } cases[] = {
        {"SONG.WAV", "aplay 1 [SONG.WAV]"},
        {"x.wav.mp3", "aplay 1 [x.wav.mp3]"},
        {"song.mp3", "omxplayer 1 [song.mp3]"},
        {"song.wa", "omxplayer 1 [song.wa]"},
        {"my song.wav", "aplay 1 [my song.wav]"},
        {"-v.wav", "aplay 1 [./-v.wav]"},                // never an option
        {"", "omxplayer 0"},
        {"a;rm -rf x.wav", "aplay 1 [a;rm -rf x.wav]"},  // no shell sees it
    };
    for (auto &c : cases) {
        clearlog();
        std::vector<uint8_t> name = compiled(c.name);
        EXPECT_EQ(intr103(name.data()), name.data());
        std::vector<std::string> got = logs(1);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], c.log);
    }
    EXPECT_TRUE(nochildren());
}

TEST_F(Sound, ZeroByteEndsTheNameAndLimitsRefuseLongNames) {
    standins();
    signal(SIGCHLD, rt::reapzombies);
    const uint8_t zeroended[] = {'t', 'u', 'n', 'e', 0};
    intr103(zeroended);
    std::vector<std::string> got = logs(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "omxplayer 1 [tune]");

    clearlog();
    std::string wav104 = std::string(100, 'w') + ".wav", mp100(100, 'm');
    for (std::string n : {wav104 + "x", mp100 + "x", wav104, mp100}) intr103(compiled(n).data());
    got = logs(2);
    ASSERT_TRUE(nochildren());  // every call has ended: the two over their limits played nothing
    got = logs(2);
    ASSERT_EQ(got.size(), 2u);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], "aplay 1 [" + wav104 + "]");
    EXPECT_EQ(got[1], "omxplayer 1 [" + mp100 + "]");
    EXPECT_TRUE(nochildren());
}

TEST_F(Sound, EveryProcessCallGoesThroughTheSeam) {
    standins();
    signal(SIGCHLD, rt::reapzombies);
    sim::refuse("fork", EAGAIN);
    std::vector<uint8_t> name = compiled("refused.wav");
    EXPECT_EQ(intr103(name.data()), name.data());  // returns at once, nothing started
    EXPECT_EQ(sim::made("fork"), 1u);
    intr103(name.data());  // the next one plays
    EXPECT_EQ(logs(1), std::vector<std::string>{"aplay 1 [refused.wav]"});
    EXPECT_TRUE(nochildren());
    EXPECT_EQ(sim::made("fork"), 2u);  // the child's own fork is the child's count
}

TEST_F(Sound, CallerDoesNotWait) {
    standins();
    signal(SIGCHLD, rt::reapzombies);
    std::ofstream(dir + "/aplay") << "#!/bin/sh\nsleep 2\necho done >> " << dir << "/log\n";
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    intr103(compiled("slow.wav").data());
    clock_gettime(CLOCK_MONOTONIC, &b);
    EXPECT_LT((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9, 1.0);
    EXPECT_EQ(logs(1), std::vector<std::string>{"done"});  // it did play, later
    EXPECT_TRUE(nochildren());
}

}  // namespace
