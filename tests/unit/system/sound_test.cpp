// Goal: each sound call starts one player in the background, the first of
// the table's order on the search path that plays the name's kind, with its
// options and the name as one safe argument and its output thrown away, and
// leaves no zombie; with no player, nothing starts and the note is made once.
// Method: stand-in players, the only ones on the search path, record their
// arguments in one line each, then the run ends.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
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

const char *const everyplayer[] = {"aplay", "omxplayer", "cvlc", "mpg123", "ffplay", "mpv"};

// Stand-ins for the named players, alone on the search path, looked up
// afresh. Each appends one line, in one write: its name, its argument count
// and its arguments between brackets. It prints some noise first, which
// must go nowhere.
void standins(std::vector<std::string> names = {"aplay", "omxplayer"}) {
    if (dir.empty()) {
        char tmpl[] = "/tmp/pirt-players-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    for (const char *player : everyplayer) unlink((dir + "/" + player).c_str());
    for (const std::string &player : names) {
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
    setenv("PATH", dir.c_str(), 1);
    rt::resetsound();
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

// Each test makes its stand-ins in a folder of its own, removed at the end,
// and gives the search path back.
class Sound : public testing::Test {
protected:
    void SetUp() override { path = getenv("PATH"); }
    void TearDown() override {
        for (const char *f : everyplayer) unlink((dir + "/" + f).c_str());
        unlink((dir + "/log").c_str());
        if (!dir.empty()) {
            EXPECT_EQ(rmdir(dir.c_str()), 0);
        }
        dir.clear();
        setenv("PATH", path.c_str(), 1);
    }
    std::string path;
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
        {"song.mp3", "omxplayer 2 [--no-keys] [song.mp3]"},
        {"song.wa", "omxplayer 2 [--no-keys] [song.wa]"},
        {"my song.wav", "aplay 1 [my song.wav]"},
        {"-v.wav", "aplay 1 [./-v.wav]"},                // never an option
        {"", "omxplayer 1 [--no-keys]"},
        {"a;rm -rf x.wav", "aplay 1 [a;rm -rf x.wav]"},  // no shell sees it
    };
    for (auto &c : cases) {
        clearlog();
        std::vector<uint8_t> name = rig::compiled(c.name);
        EXPECT_EQ(intr103(name.data()), name.data());
        std::vector<std::string> got = logs(1);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], c.log);
    }
    EXPECT_TRUE(nochildren());
}

// Each step of the order, for each kind of file: the players present, and
// the one line each kind logs.
TEST_F(Sound, EachKindFallsBackInTheTablesOrder) {
    signal(SIGCHLD, rt::reapzombies);
    const std::string cvlc = "cvlc 3 [--play-and-exit] [--no-video] ";
    const std::string ffplay = "ffplay 5 [-nodisp] [-autoexit] [-loglevel] [quiet] ";
    const std::string mpv = "mpv 3 [--no-video] [--no-terminal] ";
    struct {
        std::vector<std::string> present;
        std::string wav, mp3, ogg;  // what a.wav, a.mp3 and a.ogg start
    } cases[] = {
        {{"aplay", "omxplayer", "cvlc", "mpg123", "ffplay", "mpv"},
         "aplay 1 [a.wav]", "omxplayer 2 [--no-keys] [a.mp3]", "omxplayer 2 [--no-keys] [a.ogg]"},
        {{"omxplayer", "cvlc", "mpg123", "ffplay", "mpv"},
         "omxplayer 2 [--no-keys] [a.wav]", "omxplayer 2 [--no-keys] [a.mp3]", "omxplayer 2 [--no-keys] [a.ogg]"},
        {{"cvlc", "mpg123", "ffplay", "mpv"}, cvlc + "[a.wav]", cvlc + "[a.mp3]", cvlc + "[a.ogg]"},
        {{"mpg123", "ffplay", "mpv"}, ffplay + "[a.wav]", "mpg123 2 [-q] [a.mp3]", ffplay + "[a.ogg]"},
        {{"mpg123", "mpv"}, mpv + "[a.wav]", "mpg123 2 [-q] [a.mp3]", mpv + "[a.ogg]"},
        {{"ffplay", "mpv"}, ffplay + "[a.wav]", ffplay + "[a.mp3]", ffplay + "[a.ogg]"},
        {{"mpv"}, mpv + "[a.wav]", mpv + "[a.mp3]", mpv + "[a.ogg]"},
        {{"aplay", "mpg123"}, "aplay 1 [a.wav]", "mpg123 2 [-q] [a.mp3]", ""},
        {{"aplay"}, "aplay 1 [a.wav]", "", ""},
    };
    int saved = dup(2), null = open("/dev/null", O_WRONLY);
    dup2(null, 2);  // the note for the kinds that play nowhere
    for (auto &c : cases) {
        standins(c.present);
        for (auto [name, want] : {std::pair{"a.wav", c.wav}, {"a.mp3", c.mp3}, {"a.ogg", c.ogg}}) {
            clearlog();
            intr103(rig::compiled(name).data());
            ASSERT_TRUE(nochildren());
            std::vector<std::string> got = logs(want.empty() ? 0 : 1);
            EXPECT_EQ(got, want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want})
                << name << " with " << c.present[0] << " first of " << c.present.size();
        }
    }
    dup2(saved, 2);
    close(saved);
    close(null);
}

// The name reaches every kind of player whole: blanks, quotes, a command
// substitution and a semicolon stay in one argument, and a leading "-"
// becomes "./-".
TEST_F(Sound, EveryPlayerTakesTheNameAsOneArgument) {
    signal(SIGCHLD, rt::reapzombies);
    const std::string names[] = {"my song.ogg", "it's \"q\".ogg", "$(touch pwned).ogg", "a;touch pwned.ogg",
                                 "-v.ogg"};
    for (const char *player : {"omxplayer", "cvlc", "ffplay", "mpv"}) {
        standins({player});
        for (const std::string &name : names) {
            clearlog();
            intr103(rig::compiled(name).data());
            std::vector<std::string> got = logs(1);
            ASSERT_EQ(got.size(), 1u) << player << " " << name;
            std::string want = name[0] == '-' ? "[./" + name + "]" : "[" + name + "]";
            EXPECT_TRUE(got[0].rfind(player, 0) == 0) << got[0];
            EXPECT_EQ(got[0].substr(got[0].size() - want.size()), want) << player;
        }
    }
    EXPECT_TRUE(nochildren());
    EXPECT_NE(access("pwned", F_OK), 0);
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
}

TEST_F(Sound, ZeroByteEndsTheNameAndLimitsRefuseLongNames) {
    standins();
    signal(SIGCHLD, rt::reapzombies);
    const uint8_t zeroended[] = {'t', 'u', 'n', 'e', 0};
    intr103(zeroended);
    std::vector<std::string> got = logs(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "omxplayer 2 [--no-keys] [tune]");

    clearlog();
    std::string wav104 = std::string(100, 'w') + ".wav", mp100(100, 'm');
    for (std::string n : {wav104 + "x", mp100 + "x", wav104, mp100}) intr103(rig::compiled(n).data());
    got = logs(2);
    ASSERT_TRUE(nochildren());  // every call has ended: the two over their limits played nothing
    got = logs(2);
    ASSERT_EQ(got.size(), 2u);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], "aplay 1 [" + wav104 + "]");
    EXPECT_EQ(got[1], "omxplayer 2 [--no-keys] [" + mp100 + "]");

    // The later players take a path's length; an empty name is no file to
    // them, so none of them is started for it.
    standins({"cvlc"});
    clearlog();
    std::string long1023(1023, 'l'), long1024(1024, 'l');
    for (std::string n : {long1024, std::string(), long1023}) intr103(rig::compiled(n).data());
    ASSERT_TRUE(nochildren());
    EXPECT_EQ(logs(1), std::vector<std::string>{"cvlc 3 [--play-and-exit] [--no-video] [" + long1023 + "]"});
}

// With no player of the kind on the path nothing is started, and the note
// naming the file and the players looked for is made once: written at once
// when standard error is a file, and held for the end sequence when it is
// a terminal (where it would spoil the program's screen).
TEST_F(Sound, NoPlayerStartsNothingAndIsSaidOnce) {
    signal(SIGCHLD, rt::reapzombies);
    std::string logpath = rig::tempfile("");
    int saved = dup(2);
    int log = open(logpath.c_str(), O_WRONLY | O_TRUNC);
    dup2(log, 2);
    standins({"aplay"});
    std::vector<uint8_t> name = rig::compiled("tune.mp3");
    EXPECT_EQ(intr103(name.data()), name.data());
    intr103(rig::compiled("other.ogg").data());
    intr103(rig::compiled("").data());  // no file: nothing to say
    EXPECT_EQ(sim::made("fork"), 0u);
    rt::playernote();  // the end sequence's call: already said
    dup2(saved, 2);
    EXPECT_EQ(rig::readfile(logpath),
              "NO SOUND PLAYER FOR tune.mp3: LOOKED FOR omxplayer, cvlc, mpg123, ffplay, mpv ON THE PATH\n");

    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    dup2(slave, 2);
    standins({"mpg123"});
    intr103(rig::compiled("tune.wav").data());
    intr103(rig::compiled("tune.wav").data());
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buf[512];
    EXPECT_LT(read(master, buf, sizeof buf), 0) << "nothing on the terminal while the program runs";
    rt::playernote();
    rt::playernote();
    dup2(saved, 2);
    usleep(100000);
    ssize_t n = read(master, buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, n),
              "NO SOUND PLAYER FOR tune.wav: LOOKED FOR aplay, omxplayer, cvlc, ffplay, mpv ON THE PATH\r\n");
    EXPECT_EQ(sim::made("fork"), 0u);
    close(master);
    close(slave);
    close(log);
    close(saved);
}

TEST_F(Sound, EveryProcessCallGoesThroughTheSeam) {
    standins();
    signal(SIGCHLD, rt::reapzombies);
    sim::refuse("fork", EAGAIN);
    std::vector<uint8_t> name = rig::compiled("refused.wav");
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
    std::ofstream(dir + "/aplay") << "#!/bin/sh\n/bin/sleep 2\necho done >> " << dir << "/log\n";
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    intr103(rig::compiled("slow.wav").data());
    clock_gettime(CLOCK_MONOTONIC, &b);
    EXPECT_LT((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9, 1.0);
    EXPECT_EQ(logs(1), std::vector<std::string>{"done"});  // it did play, later
    EXPECT_TRUE(nochildren());
}

}  // namespace

namespace {

// The player is the program's own child, with no signal blocked: a program
// that blocks one (or is inside a handler) must not hand that on, and no
// process stands between the two to outlive the program.
TEST_F(Sound, ThePlayerIsTheProgramsChildWithNoSignalBlocked) {
    standins();
    signal(SIGCHLD, rt::reapzombies);
    // The shell's own builtins: the search path holds the stand-ins alone.
    std::ofstream(dir + "/aplay") << "#!/bin/sh\n"
                                     "while read -r key value; do\n"
                                     "  [ \"$key\" = SigBlk: ] && echo \"$PPID $value\" >> " << dir << "/log\n"
                                     "done < /proc/$$/status\n";
    sigset_t usr1, before;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &before);
    intr103(rig::compiled("plain.wav").data());
    sigset_t after;
    sigprocmask(SIG_SETMASK, &before, &after);
    EXPECT_TRUE(sigismember(&after, SIGUSR1)) << "the caller's own mask is as it was";
    EXPECT_FALSE(sigismember(&after, SIGTERM)) << "and nothing more is blocked in it";
    EXPECT_EQ(logs(1), std::vector<std::string>{std::to_string(getpid()) + " 0000000000000000"});
    EXPECT_TRUE(nochildren());
}

}  // namespace
