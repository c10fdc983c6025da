// Goal: the simulated platform's pictures are written whole or not at all:
// a disk that fills, a folder where the file should be, a missing folder
// or a loop of links leave nothing at the name (and nothing beside it),
// say why, and a picture written reads back as it was. Method: real files
// in a scratch folder; a full disk is a limit on the process's file size
// for the one write (as a full disk, the write fails with EFBIG).
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "png.h"
#include "rig.h"

namespace {

std::vector<uint8_t> noise(int w, int h) {
    std::mt19937 rnd(7);
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (uint8_t &b : rgb) b = static_cast<uint8_t>(rnd());
    return rgb;
}

std::vector<std::string> names(const std::string &folder) {
    std::vector<std::string> found;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

std::string scratch() {
    char folder[] = "/tmp/pirt-png-XXXXXX";
    if (mkdtemp(folder) == nullptr) abort();
    return folder;
}

TEST(Png, APictureIsWrittenWholeAndReadsBack) {
    std::string folder = scratch(), path = folder + "/a.png";
    std::vector<uint8_t> rgb = noise(40, 30);
    const char *why = nullptr;
    ASSERT_TRUE(png::write(path.c_str(), 40, 30, rgb.data(), &why)) << why;
    int w = 0, h = 0;
    uint8_t *back = png::read(path.c_str(), 40 * 30, w, h, &why);
    ASSERT_NE(back, nullptr) << why;
    EXPECT_EQ(w * 1000 + h, 40030);
    EXPECT_EQ(std::vector<uint8_t>(back, back + rgb.size()), rgb);
    free(back);
    EXPECT_EQ(png::read(path.c_str(), 40 * 30 - 1, w, h, &why), nullptr) << "more pixels than it may have";
    EXPECT_EQ(names(folder), std::vector<std::string>{"a.png"});
    // Through a link, to where it points.
    std::string real = folder + "/real.png", link = folder + "/link.png";
    ASSERT_EQ(symlink("real.png", link.c_str()), 0);
    ASSERT_TRUE(png::write(link.c_str(), 40, 30, rgb.data(), &why)) << why;
    struct stat sb;
    EXPECT_EQ(lstat(link.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode)) << "the link stays a link";
    EXPECT_EQ(stat(real.c_str(), &sb), 0);
    EXPECT_GT(sb.st_size, 0);
}

TEST(Png, APictureThatCannotBeWrittenLeavesNothingAndSaysWhy) {
    std::vector<uint8_t> rgb = noise(64, 64);  // about 12 KiB as a PNG: noise does not compress
    struct {
        const char *name, *said;
        void (*before)(const std::string &path);
        bool full;
    } cases[] = {
        {"a full disk", "too large", [](const std::string &) {}, true},
        {"a folder at the name", "folder", [](const std::string &p) { mkdir(p.c_str(), 0755); }, false},
        {"a loop of links", "symbolic links", [](const std::string &p) { symlink("a.png", p.c_str()); }, false},
        {"a missing folder", "No such file", nullptr, false},
    };
    for (const auto &c : cases) {
        std::string folder = scratch(), path = folder + (c.before ? "/a.png" : "/missing/a.png");
        if (c.before) c.before(path);
        std::vector<std::string> were = names(folder);
        struct rlimit was;
        getrlimit(RLIMIT_FSIZE, &was);
        if (c.full) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = {4096, was.rlim_max};
            setrlimit(RLIMIT_FSIZE, &small);
        }
        const char *why = nullptr;
        bool wrote = png::write(path.c_str(), 64, 64, rgb.data(), &why);
        if (c.full) setrlimit(RLIMIT_FSIZE, &was);
        EXPECT_FALSE(wrote) << c.name;
        ASSERT_NE(why, nullptr) << c.name;
        EXPECT_NE(std::string(why).find(c.said), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(names(folder), were) << c.name << ": nothing left at the name or beside it";
    }
}

}  // namespace
