// Short fuzz runs of every reader that takes bytes from outside: the number
// readers, the console's line editor, the key decoder, file reads, the
// board revision report's reading of /proc/cpuinfo, and the simulated
// platform's session script and expected pictures. Each input is random
// bytes, a string of the reader's own awkward tokens, or a mutation of an
// earlier input, drawn from a fixed seed, so a run repeats exactly.
//
// The sanitizers catch memory faults and undefined behaviour; each target
// also checks what its reader must hand out (the bytes of the file, the
// typed bytes, a well-formed report). Before each run the input is written
// to TARGET.last in the working folder, so the one that failed survives a
// crash:
//
//   fuzz TARGET [SECONDS [SEED]]      run for about that long (default 4)
//   fuzz --replay TARGET FILE         run one input again
//
// Inputs that once found a fault are kept in tests/fuzz/regressions/TARGET/
// and run first, every time.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pirt.h"
#include "process/process.h"
#include "script.h"
#include "link.h"
#include "png.h"
#include "session.h"
#include "sim.h"

namespace {

// ---- the run of one input --------------------------------------------------

struct rng {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 32);
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

std::string input;          // the input of the run in progress
std::string tempname;       // a file holding it, for the readers of files
std::vector<std::string> problems;

void problem(const std::string &what) { problems.push_back(what); }

void writetemp() {
    int fd = open(tempname.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        perror(tempname.c_str());
        exit(2);
    }
    close(fd);
}

// The temporary file's name as a compiled string (bit 7 on its last byte).
std::vector<uint8_t> compiledname() {
    std::vector<uint8_t> s(tempname.begin(), tempname.end());
    s.back() |= 0x80;
    return s;
}

// Standard input as a pipe holding the input, then its end.
struct Stdin {
    int saved = dup(0);
    Stdin() {
        int p[2];
        if (pipe(p) != 0) abort();
        fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
        if (write(p[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) abort();
        close(p[1]);
        dup2(p[0], 0);
        close(p[0]);
    }
    ~Stdin() {
        dup2(saved, 0);
        close(saved);
    }
};

// Standard output, the console, into a memory file.
struct Stdout {
    int saved = dup(1), file = memfd_create("console", 0);
    Stdout() { dup2(file, 1); }
    ~Stdout() {
        dup2(saved, 1);
        close(saved);
        close(file);
    }
    std::string text() const {
        std::string s;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(file, buf, sizeof buf, at)) > 0; at += n) s.append(buf, n);
        return s;
    }
};

char progname[] = "fuzz";
char *argv0[] = {progname, nullptr};

// One run of fn as main runs a program, from the state at start-up.
int32_t runone(int32_t (*fn)()) {
    rt::resetstate();
    sim::reset();
    dseg.traps = -1;
    dseg.argc = 1;
    dseg.argv = argv0;
    return rt::runs(fn);
}

// Reads from device 3 go to the temporary file; the attach letter and the
// readers' order come from the input's first byte.
void attachtemp(uint8_t choice) {
    std::vector<uint8_t> name = compiledname();
    int32_t h = intr29(name.data(), 0);
    intr24(h, choice & 1 ? 'I' : 'i');
    intr13(3);
}

// ---- the targets ------------------------------------------------------------

// Decimal, hexadecimal and real numbers from a file, errors recorded rather
// than ending the run. A decimal number read without error is written to
// device 8 and read back: it must come back the same.
int32_t numbers() {
    intr17(0);
    uint8_t first = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
    attachtemp(first);
    rng order{first * 0x9E3779B97F4A7C15ull + 1};
    for (size_t i = 0; i < input.size() + 2; ++i) {
        switch (order.below(3)) {
        case 0: {
            int32_t v = intr10(3);
            if (intr22() != 0) break;
            uint8_t saved = static_cast<uint8_t>(dseg.lastch);
            intr14(8);
            intr11(8, v);
            intr13(8);
            int32_t back = intr10(8);
            if (intr22() != 0 || back != v)
                problem("decimal " + std::to_string(v) + " read back as " + std::to_string(back));
            dseg.lastch = saved;
            break;
        }
        case 1:
            intr26(3);
            break;
        default:
            intr47(3);
        }
        (void)intr22();
    }
    return 0;
}

// The line editor of device 0: every character it hands out was typed, or
// is a line's end or the end of input.
int32_t line() {
    for (size_t i = 0; i < input.size() + 2; ++i) {
        int32_t c = intr7(0);
        if (c == 26) break;
        if (c != 13 && c != 10 && input.find(static_cast<char>(c)) == std::string::npos)
            problem("line editor handed out " + std::to_string(c) + ", never typed");
    }
    return 0;
}

// Keys through every reader of device 1 and the keyboard intrinsics, mixed as
// the input's first byte chooses. A key is a byte or a scan code made
// negative, never more.
int32_t keys() {
    rng order{(input.empty() ? 0u : static_cast<uint8_t>(input[0])) * 0x9E3779B97F4A7C15ull + 7};
    for (size_t i = 0; i < input.size() + 2; ++i) {
        int32_t k = 0;
        switch (order.below(4)) {
        case 0: k = intr7(1); break;
        case 1: k = intr89(); break;
        case 2: (void)intr33(); break;
        default: (void)intr93();
        }
        if (k < -255 || k > 255) problem("key " + std::to_string(k));
    }
    return 0;
}

// Device 3 hands out the file's bytes in order, the end of input after them,
// and starts over when opened again; the input's first byte chooses buffered
// or unbuffered reading and the places where the file is opened again.
int32_t file() {
    intr17(0);
    uint8_t first = input.empty() ? 0 : static_cast<uint8_t>(input[0]);
    attachtemp(first);
    rng order{first * 0x9E3779B97F4A7C15ull + 3};
    size_t at = 0;
    for (size_t i = 0; i < input.size() + input.size() / 8 + 2; ++i) {
        if (order.below(64) == 0) {
            intr13(3);
            at = 0;
        }
        int32_t c = intr7(3);
        int32_t want = at < input.size() ? static_cast<uint8_t>(input[at]) : 26;
        if (c != want) {
            problem("byte " + std::to_string(at) + " read as " + std::to_string(c) + ", is " +
                    std::to_string(want));
            break;
        }
        if (at < input.size()) ++at;
        if (at == input.size()) break;
    }
    (void)intr22();
    return 0;
}

// The report over the input as /proc/cpuinfo: its two lines, well formed,
// the model the code's bits 12 to 15, and the end value the model.
int32_t reportrun() {
    sim::redirect("/proc/cpuinfo", tempname.c_str());
    return progrm();
}

void report() {
    Stdout out;
    int32_t status = runone(reportrun);
    std::string text = out.text();
    unsigned code = 0;
    int model = -1, used = 0;
    if (sscanf(text.c_str(), "Rev:\t$%8X\r\nModel:\t%d\r\n\r\n%n", &code, &model, &used) != 2 ||
        static_cast<size_t>(used) != text.size() || text.compare(0, 6, "Rev:\t$") != 0 ||
        strspn(text.c_str() + 6, "0123456789ABCDEF") != 8)
        problem("report wrote " + text);
    else if (model != static_cast<int>(code >> 12 & 15) || status != model)
        problem("report: code " + std::to_string(code) + ", model " + std::to_string(model) +
                ", status " + std::to_string(status));
}

// The session script over the input: refused with a line and a reason, or
// read whole, and then every event written back as a line reads as itself.
void scriptfile() {
    size_t count = 0;
    int line = 0;
    const char *why = nullptr;
    script::event *events = script::parsefile(tempname.c_str(), &count, &line, &why);
    if (events == nullptr) {
        if (why == nullptr || line < 0) problem("refused without a reason");
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        char text[4 * script::textmax + 64];  // a text byte is at most 4 of a line (\xNN)
        script::format(events[i], text, sizeof text);
        script::event again{};
        const char *said = nullptr;
        std::string original(text);
        if (script::parseline(text, again, &said) != 1) {
            problem("event written as \"" + original + "\" does not read back: " + (said ? said : ""));
            break;
        }
        const script::event &e = events[i];
        if (again.kind != e.kind || again.when != e.when || again.byframe != e.byframe || again.code != e.code ||
            again.dx != e.dx || again.dy != e.dy || again.buttons != e.buttons || again.length != e.length ||
            memcmp(again.text, e.text, e.length) != 0)
            problem("event written as \"" + original + "\" reads back otherwise");
    }
    free(events);
}

// The expected-picture reader over the input: a picture of the size it
// says, or a reason.
void picture() {
    int w = 0, h = 0;
    const char *why = nullptr;
    uint8_t *pixels = png::read(tempname.c_str(), size_t{16384} * 16384, w, h, &why);
    if (pixels == nullptr) {
        if (why == nullptr) problem("refused without a reason");
        return;
    }
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) problem("a picture of " + std::to_string(w) + "x" + std::to_string(h));
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i) sum = sum + pixels[i];  // every byte is there
    free(pixels);
}

// The viewer's reader of the link, on a state record and a screen file of
// the input's bytes (one file serves as both): a state it takes is one a
// window can show, a page it reads is that state's whole page, and the
// page's pixels are those the state's layout gives.
void viewerlink() {
    int fd = open(tempname.c_str(), O_RDONLY);
    if (fd < 0) return problem("the input's file did not open");
    view::viewstate s{};
    bool attached = false;
    std::vector<uint8_t> page;
    std::vector<uint32_t> pixels;
    if (viewlink::readstate(fd, s, attached)) {
        if (!attached || !viewlink::valid(s)) problem("a state taken that a window cannot show");
        if (viewlink::readpage(fd, s, page)) {
            if (page.size() != size_t{s.linelength} * s.yres) problem("a page of the wrong size");
            viewlink::convert(s, page, pixels);
            if (pixels.size() != size_t{s.xres} * s.yres) problem("pixels of the wrong count");
            for (size_t i = 0; s.bits == 8 && !s.blanked && i < s.xres && i < pixels.size(); ++i)
                if (pixels[i] != s.palette[page[i]]) problem("an 8-bit pixel not through the palette");
        }
    }
    close(fd);
}

// A state record as a program writes it: the geometry, then the palette.
std::string viewrecord(uint32_t w, uint32_t h, uint32_t bits, uint32_t line, uint32_t yoffset) {
    view::viewstate s{};
    s.magic = view::magic;
    s.frame = 2;
    s.xres = w, s.yres = h, s.yvres = 2 * h, s.bits = bits, s.linelength = line, s.yoffset = yoffset;
    for (uint32_t i = 0; i < 256; ++i) s.palette[i] = i * 0x010101;
    return std::string(reinterpret_cast<const char *>(&s), sizeof s);
}

// ---- inputs -----------------------------------------------------------------

struct target {
    const char *name;
    void (*run)();
    std::vector<std::string> tokens;  // the reader's awkward pieces
    size_t longest;                   // inputs are at most this long
};

void runin(int32_t (*fn)()) { runone(fn); }

// The console's input made outside the run, so that its destructor runs
// however the run ends (a run's end jumps over the frames inside it).
void runwithinput(int32_t (*fn)()) {
    Stdin in;
    runone(fn);
}

// The descriptors open before the first input; whatever an input's run
// leaves open (a file it opened and never closed, as a program may) is
// closed after it, so that a long run never runs out of descriptors.
constexpr int watched = 256;
bool openatstart[watched];

bool isopen(int fd) { return fcntl(fd, F_GETFD) != -1; }

void notestart() {
    for (int fd = 0; fd < watched; ++fd) openatstart[fd] = isopen(fd);
}

void closeleftopen() {
    for (int fd = 0; fd < watched; ++fd)
        if (!openatstart[fd] && !sim::holds(fd) && isopen(fd)) close(fd);
}

const std::vector<target> targets = {
    {"numbers", [] { runin(numbers); },
     {"0", "1", "9", "2147483647", "2147483648", "-2147483648", "4294967295", "99999999999",
      "-", "+", "--", ".", "E", "e", "E+", "E-", "E308", "E309", "E-324", "E-400", "1.", ".5",
      "$", "$FFFFFFFF", "$100000000", "A", "f", "G", " ", "\t", ",", "\r", "\n", "\x1a",
      std::string(1, '\0'), "\xff", "0000000000000000000001", "1234567890123456789012345"},
     600},
    {"line", [] { runwithinput(line); },
     {"a", "\r", "\n", "\b", "\x7f", "\x15", "\x18", "\x01", "\t", "\x1a", "\x1b", "\x1b[",
      "\x1b[A", "\x1b[3~", "\x1bO", "\x1b[1;5C", "\xe9", std::string(130, 'k'), "\x03",
      std::string(1, '\0')},
     800},
    {"keys", [] { runwithinput(keys); },
     {"\x1b", "\x1b[", "\x1b[A", "\x1b[B", "\x1b[2~", "\x1b[3~", "\x1b[5~", "\x1b[15~",
      "\x1b[24~", "\x1b[1;2P", "\x1b[1;5A", "\x1bO", "\x1bOP", "\x1bOH", "\x1b[[A", "\x1b[99999~",
      "\x1b[;;;;;;;;;~", "\x1b\x1b", "0", "9", ";", "~", "a", "\x03", "\x7f", "\r",
      std::string(1, '\0'), "\xff"},
     400},
    {"file", [] { runin(file); },
     {"a", "\r\n", "\x1a", std::string(1, '\0'), "\xff", std::string(1023, 'x'), std::string(1024, 'y'),
      std::string(1, '\x80')},
     5000},
    {"script", scriptfile,
     {"frame ", "0", "1", "9223372036854775807", " ms ", "ms", "keys ", "\"", "\\", "\\x", "\\xff", "\\e", "press ",
      "release ", "KEY_A", "KEY_LEFTSHIFT", "KEY_CAPSLOCK", "127", "128", "mouse ", "-255", "255", "256", " left",
      " right", " middle", "shot ", "a.png", "../a.png", "hangup", "#", " ", "\t", "\r", "\n",
      std::string(1, '\0'), std::string(5000, 'x'), "\xff",
      // whole lines, so that inputs made of them are scripts often
      "frame 1 mouse 3 -4 right\n", "frame 2 mouse -255 255 left middle\n", "10 ms keys \"a\\x1b\\\"\"\n",
      "frame 2 press KEY_A\n", "frame 3 release 42\n", "frame 3 shot x.png\n", "5 ms hangup\n", "# a comment\n"},
     12000},
    {"picture", picture,
     {std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
                  "\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x13\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xc0"
                  "\x00\xc2\x0c\xff\x39\x39\x39\x01\x1a\x2a\x03\x19\xee\x35\x7d\x00\x00\x00\x00\x00\x49\x45\x4e\x44"
                  "\xae\x42\x60\x82", 76),
      "\x89PNG\r\n\x1a\n", "IHDR", "IDAT", "IEND", "PLTE", "tRNS", std::string("\x00\x00\x00\x0d", 4),
      std::string("\x7f\xff\xff\xff", 4), std::string("\x00\x00\x40\x01", 4), "\x78\x9c", std::string(1, '\0'),
      "\xff"},
     2000},
    {"viewlink", viewerlink,
     {viewrecord(8, 8, 8, 8, 0), viewrecord(8, 4, 16, 16, 4), viewrecord(4, 4, 32, 20, 0), viewrecord(8192, 8192, 8, 8192, 0),
      // records no program writes: rows shorter than their pixels, a page
      // past the screen, no size, a depth it does not show
      viewrecord(8, 8, 16, 15, 0), viewrecord(8, 8, 16, 0, 0), viewrecord(8, 8, 8, 8, 9), viewrecord(0, 8, 8, 8, 0),
      viewrecord(8, 8, 24, 24, 0), viewrecord(8, 8, 32, 0xFFFFFFF0, 0), std::string(4096, 'p'),
      std::string("PIRV", 4), std::string("\x02\0\0\0", 4), std::string("\x01\0\0\0", 4), std::string("\x08\0\0\0", 4),
      std::string("\x10\0\0\0", 4), std::string("\x20\0\0\0", 4), std::string("\0\x20\0\0", 4),
      std::string("\x01\x20\0\0", 4), std::string("\xff\xff\xff\xff", 4), std::string(4, '\0'), std::string(256, 'p')},
     6000},
    {"report", report,
     {"Revision\t: ", "Revision : ", "Rev", "Re", "R", "\n", "\n\n", "a02082", "a01041", "c03111",
      "d04170", "1000c03111", "FFFFFFFF", "$", "0x", "zz", "Hardware\t: BCM2835\n",
      "processor\t: 0\n", "Serial\t\t: 00000000\n", "\x1a", " ", "\t", std::string(1, '\0')},
     600},
};

std::string generate(rng &r, const target &t, const std::vector<std::string> &kept) {
    std::string s;
    switch (r.below(4)) {
    case 0:  // random bytes
        s.resize(r.below(t.longest < 256 ? t.longest : 256) + 1);
        for (char &c : s) c = static_cast<char>(r.next());
        break;
    case 1:
    case 2:  // the reader's tokens, with a random byte now and then
        while (s.size() < t.longest && r.below(40) != 0) {
            if (r.below(8) == 0) s += static_cast<char>(r.next());
            else s += t.tokens[r.below(static_cast<uint32_t>(t.tokens.size()))];
        }
        break;
    default:  // an earlier input, changed here and there
        s = kept.empty() ? std::string() : kept[r.below(static_cast<uint32_t>(kept.size()))];
        for (uint32_t n = r.below(6) + 1; n > 0; --n) {
            size_t at = s.empty() ? 0 : r.below(static_cast<uint32_t>(s.size()));
            switch (r.below(4)) {
            case 0: if (!s.empty()) s[at] = static_cast<char>(r.next()); break;
            case 1: s.insert(at, t.tokens[r.below(static_cast<uint32_t>(t.tokens.size()))]); break;
            case 2: if (!s.empty()) s.erase(at, r.below(16) + 1); break;
            default: s = s.substr(0, at);
            }
        }
    }
    if (s.size() > t.longest) s.resize(t.longest);
    return s;
}

const target *find(const char *name) {
    for (const target &t : targets)
        if (strcmp(t.name, name) == 0) return &t;
    fprintf(stderr, "fuzz: no target %s (targets:", name);
    for (const target &t : targets) fprintf(stderr, " %s", t.name);
    fprintf(stderr, ")\n");
    exit(2);
}

// Runs the input in `input`; false, with the problems told, when it failed.
bool one(const target &t, const std::string &keep) {
    int fd = open(keep.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        perror(keep.c_str());
        exit(2);
    }
    close(fd);
    writetemp();
    problems.clear();
    t.run();
    closeleftopen();
    for (const std::string &p : problems) fprintf(stderr, "fuzz %s: %s\n", t.name, p.c_str());
    return problems.empty();
}

double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::string slurp(const char *path) {
    std::string s;
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        perror(path);
        exit(2);
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
    close(fd);
    return s;
}

// The inputs that once failed, kept in the source tree: false when one
// fails again.
bool regressions(const target &t, const std::string &keep) {
    bool good = true;
    int count = 0;
    std::string folder = std::string(PIRT_FUZZ_REGRESSIONS) + "/" + t.name;
    if (DIR *d = opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(folder + "/" + e->d_name);
        closedir(d);
        for (const std::string &name : names) {
            input = slurp(name.c_str());
            if (!one(t, keep)) {
                fprintf(stderr, "fuzz %s: the kept input %s fails again\n", t.name, name.c_str());
                good = false;
            }
            ++count;
        }
    }
    if (count > 0) fprintf(stderr, "fuzz %s: %d kept inputs\n", t.name, count);
    return good;
}

// Random and awkward inputs from the seed for `seconds`: false at the first
// that fails.
bool generated(const target &t, const std::string &keep, double seconds, uint64_t seed) {
    rng r{seed * 2654435761u + 0x243F6A8885A308D3ull};
    std::vector<std::string> kept;
    double end = now() + seconds;
    long runs = 0;
    bool good = true;
    while (good && now() < end) {
        input = generate(r, t, kept);
        good = one(t, keep);
        if (kept.size() < 64) kept.push_back(input);
        else kept[r.below(64)] = input;
        ++runs;
    }
    fprintf(stderr, "fuzz %s: %ld inputs from seed %#llx, %s\n", t.name, runs, static_cast<unsigned long long>(seed),
            good ? "all passed" : "one failed");
    if (!good) fprintf(stderr, "replay: fuzz --replay %s %s\n", t.name, keep.c_str());
    return good;
}

}  // namespace

int main(int argc, char **argv) {
    bool replay = argc == 4 && strcmp(argv[1], "--replay") == 0;
    if (!replay && (argc < 2 || argc > 4 || argv[1][0] == '-')) {
        fprintf(stderr, "usage: fuzz TARGET [SECONDS [SEED]] | fuzz --replay TARGET FILE\n");
        return 2;
    }
    const target &t = *find(argv[replay ? 2 : 1]);
    char temp[] = "/tmp/pirt-fuzz-XXXXXX";
    int fd = mkstemp(temp);
    if (fd < 0) {
        perror("mkstemp");
        return 2;
    }
    close(fd);
    tempname = temp;
    // The console's output goes nowhere unless a target looks at it.
    int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    std::string keep = std::string(PIRT_FUZZ_KEEP) + "/" + t.name + ".last";
    notestart();

    bool good;
    if (replay) {
        input = slurp(argv[3]);
        good = one(t, keep);
        fprintf(stderr, "fuzz %s: %s %s\n", t.name, argv[3], good ? "passes" : "fails");
    } else {
        good = regressions(t, keep);
        if (good) good = generated(t, keep, argc > 2 ? atof(argv[2]) : 4, argc > 3 ? strtoull(argv[3], nullptr, 0) : 0x5EED);
    }
    dup2(saved, 1);
    unlink(temp);
    return good ? 0 : 1;
}
