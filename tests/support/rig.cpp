#include "rig.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "memfile.h"

namespace rig {

namespace {

std::vector<std::string> words{"test"};
std::vector<char *> argv;
std::vector<std::string> temps;

}  // namespace

void args(std::initializer_list<const char *> list) {
    words.assign(list.begin(), list.end());
}

int32_t run(int32_t (*fn)()) {
    argv.clear();
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    dseg.argc = static_cast<int32_t>(words.size());
    dseg.argv = argv.data();
    return rt::runs(fn);
}

Stdout::Stdout(int fd) : fd_(fd), saved_(dup(fd)), file_(memfile::make("stdout")) { dup2(file_, fd); }

Stdout::~Stdout() {
    dup2(saved_, fd_);
    close(saved_);
    close(file_);
}

std::string Stdout::text() const {
    std::string s;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(file_, buf, sizeof buf, at)) > 0; at += n) s.append(buf, n);
    return s;
}

Stdin::Stdin(const std::string &bytes, bool keepopen) : saved_(dup(0)) {
    int p[2];
    if (pipe(p) != 0) abort();
    if (write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
    dup2(p[0], 0);
    close(p[0]);
    writer_ = p[1];
    if (!keepopen) {
        close(writer_);
        writer_ = -1;
    }
}

Stdin::~Stdin() {
    dup2(saved_, 0);
    close(saved_);
    if (writer_ >= 0) close(writer_);
}

void give(const std::string &s) {
    intr14(8);
    for (char c : s) intr8(8, static_cast<uint8_t>(c));
}

std::string taken() {
    std::string s;
    for (int32_t c = intr7(8); c != 26; c = intr7(8)) s += static_cast<char>(c);
    return s;
}

std::vector<uint8_t> compiled(const std::string &s) {
    std::vector<uint8_t> b(s.begin(), s.end());
    if (!b.empty()) b.back() |= 0x80;
    b.push_back(0);
    return b;
}

std::string tempfile(const std::string &contents) {
    char path[] = "/tmp/pirt-test-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        abort();
    close(fd);
    temps.push_back(path);
    return path;
}

std::string readfile(const std::string &path) {
    std::string s;
    int fd = open(path.c_str(), O_RDONLY);
    char buf[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
    if (fd >= 0) close(fd);
    return s;
}

size_t descriptors() {
    size_t n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (d != nullptr && readdir(d) != nullptr) ++n;
    if (d != nullptr) closedir(d);
    return n;
}

namespace {

// Puts the process back to its start before each test.
class Fresh : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override {
        rt::resetstate();
        sim::reset();
        dseg.traps = -1;  // as main leaves it after start-up
        words = {"test"};
    }
    void OnTestEnd(const testing::TestInfo &) override {
        for (const std::string &p : temps) unlink(p.c_str());
        temps.clear();
    }
};

}  // namespace

}  // namespace rig

// googletest can stream its results to a socket (--gtest_stream_result_to),
// for which it resolves a host name. In a static program that pulls in the C
// library's resolver, and with it a link warning that the resolver needs the
// C library's shared objects at run time. These test programs never stream:
// the two routines stand in for the resolver, which is then never linked.
extern "C" int getaddrinfo(const char *, const char *, const addrinfo *, addrinfo **res) {
    *res = nullptr;
    return EAI_FAIL;
}
extern "C" void freeaddrinfo(addrinfo *) {}

int main(int argc, char **argv) {
#if !defined(__EMSCRIPTEN__)  // whose stdout is fixed: the runtime's console shares it there
    // The test framework reports on a descriptor of its own, so that a test
    // can capture descriptor 1, the runtime's console, and still see its
    // assertions reported.
    FILE *report = fdopen(dup(1), "w");
    if (report == nullptr) abort();
    setvbuf(report, nullptr, _IOLBF, 0);
    stdout = report;
    // What the runtime writes to its console goes nowhere unless a test
    // captures it: a real terminal running the tests keeps its cursor and
    // its screen.
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) != 1) abort();
    close(null);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new rig::Fresh);
    return RUN_ALL_TESTS();
}
