// Goal: the session script's reader takes what a user writes and refuses,
// naming the line, what is not a script: hostile bytes, lines too long,
// folders, endless devices. Method: real files of each case through the
// reader that the simulated platform and the viewer's replay share.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rig.h"
#include "script.h"

namespace {

struct parsed {
    script::event *events;
    size_t count;
    int line;
    std::string why;
};

parsed parse(const char *path) {
    parsed p{};
    const char *why = nullptr;
    p.events = script::parsefile(path, &p.count, &p.line, &why);
    p.why = why != nullptr && p.events == nullptr ? why : "";
    return p;
}

parsed parsetext(const std::string &text) {
    std::string path = rig::tempfile(text);
    parsed p = parse(path.c_str());
    unlink(path.c_str());
    return p;
}

TEST(Script, ReadsWhatAUserWritesAndRefusesTheRestNamingTheLine) {
    const std::string comment(10000, 'x'), longtext(5000, 'a'), event = "frame 1 keys \"a\"";
    // An event padded with spaces to the longest line kept, and one byte more.
    const std::string longest = event + std::string(4095 - event.size(), ' '), toolong = longest + " ";
    struct {
        const char *name;
        std::string text;
        size_t events;  // when taken
        int line;       // when refused: the line named, and a word of the reason
        const char *why;
    } cases[] = {
        {"events", "frame 1 keys \"a\"\n10 ms press KEY_A\n", 2, 0, nullptr},
        {"no new line at the end", "frame 1 keys \"a\"", 1, 0, nullptr},
        {"empty", "", 0, 0, nullptr},
        {"a long comment stays one", "# " + comment + "\nframe 1 keys \"a\"\n", 1, 0, nullptr},
        {"a long comment after an event", "frame 1 keys \"a\" # " + comment + " keys \"b\"\n", 1, 0, nullptr},
        {"later lines keep their numbers", "# " + comment + "\nframe 1 keys \"a\"\nframe 2 oops\n", 0, 3, "event"},
        {"a long event line", "frame 1 keys \"" + longtext + "\"\n", 0, 1, "4095"},
        {"a line of 4095 bytes", longest + "\n", 1, 0, nullptr},
        {"a line of 4096 bytes", toolong + "\n", 0, 1, "4095"},
        {"a line of 4096 bytes at the end", toolong, 0, 1, "4095"},
        {"a NUL byte", std::string("frame 1 keys \"a\"\nframe 2\0 keys \"b\"\n", 34), 0, 2, "NUL"},
        {"time going back", "frame 5 keys \"a\"\nframe 2 keys \"b\"\n", 0, 2, "order"},
        {"a mouse move too far", "frame 1 mouse 256 0\n", 0, 1, "255"},
        {"a key that is none", "frame 1 press KEY_NOSUCH\n", 0, 1, "key"},
    };
    for (const auto &c : cases) {
        parsed p = parsetext(c.text);
        if (c.why == nullptr) {
            ASSERT_NE(p.events, nullptr) << c.name << ": " << p.why << " at line " << p.line;
            EXPECT_EQ(p.count, c.events) << c.name;
            if (c.events > 0) {
                EXPECT_EQ(p.events[0].kind == script::what::keys ? std::string(p.events[0].text, p.events[0].length) : "a",
                          "a") << c.name << ": the comment types nothing";
            }
        } else {
            EXPECT_EQ(p.events, nullptr) << c.name;
            EXPECT_EQ(p.line, c.line) << c.name;
            EXPECT_NE(p.why.find(c.why), std::string::npos) << c.name << ": " << p.why;
        }
        free(p.events);
    }
}

TEST(Script, FilesThatAreNotScriptsAreRefusedAtOnce) {
    char folder[] = "/tmp/pirt-script-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    parsed dir = parse(folder);
    EXPECT_EQ(dir.events, nullptr);
    EXPECT_NE(dir.why.find("folder"), std::string::npos) << dir.why;
    rmdir(folder);

    parsed zero = parse("/dev/zero");  // endless NUL bytes: refused at the first
    EXPECT_EQ(zero.events, nullptr);
    EXPECT_EQ(zero.line, 1);
    EXPECT_NE(zero.why.find("NUL"), std::string::npos) << zero.why;

    parsed missing = parse("/nonexistent/s.script");
    EXPECT_EQ(missing.events, nullptr);
    EXPECT_EQ(missing.line, 0);
    EXPECT_FALSE(missing.why.empty());
}

}  // namespace
