// pirt-view [--scale N] PROGRAM [ARGS...] (or --help, --version): runs a Pi program built with
// libpirtsim.a in a pseudo-terminal of its own and shows its simulated
// screen in a window, live. Keys typed in the window reach the program as
// the Linux console's bytes and as the event device's key state; the mouse
// in the window is its /dev/input/mice. The program's console output passes
// through to this terminal. F12 changes the scale; the window closes when
// the program ends, and pirt-view exits with its status.
//
// The link (viewlink.h) is a folder made here: the screen's memory file, the
// state record and the packet FIFO. The window is redrawn only when the
// shown page's bytes or the state change; between looks, at 60 per second,
// this process sleeps in poll().
#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "keys.h"
#include "link.h"
#include "script.h"
#include "viewlink.h"

namespace {

struct viewer {
    std::string folder;
    int statefd = -1, mice = -1, master = -1, screenfd = -1;
    pid_t child = -1;
    // The link's files are the program's to write (link.h reads them).
    view::viewstate seen{};       // the state last drawn
    uint8_t keys[sizeof view::viewstate::keys] = {};  // the key state this window sent
    bool attached = false;        // the program has written a state record
    std::vector<uint8_t> page;    // the page's bytes last drawn
    std::vector<uint8_t> fresh;   // the page's bytes as read now
    std::vector<uint32_t> pixels; // the same as 0xRRGGBB
    int scale = 0;                // the window's pixels a screen pixel; 0 before the first picture
    int chosen = 0;               // the scale --scale or F12 chose, 0 to fit the display
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    int texw = 0, texh = 0;
    bool redraw = true;
    // The program's pointer, as the runtime moves it: centred when the mouse
    // opens (at start-up and after each change of geometry), clamped to the
    // screen. Movements are sent to bring it to the window's pointer.
    int px = 0, py = 0;
    int buttons = 0;     // the mouse's buttons, as the window's events left them
    // --record: the session's input written as a script; --replay: one that
    // the program plays itself, as it would without a window.
    const char *recordpath = nullptr;
    FILE *record = nullptr;
    const char *replay = nullptr;
    unsigned shown = 0;  // frames drawn in the window
    double firstcpu = 0, firstat = 0;  // processor time and clock at the first frame shown
    double startedat = 0;              // the clock when the program started
};

double seconds(const timeval &t) { return t.tv_sec + t.tv_usec * 1e-6; }

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double cputime() {
    rusage self;
    getrusage(RUSAGE_SELF, &self);
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

viewer v;

// The waits for the vertical blank the program has made: what a script's
// frame numbers count. 0 until it has opened the view.
uint32_t vsyncs() {
    uint32_t n = 0;
    if (v.statefd < 0 || pread(v.statefd, &n, sizeof n, offsetof(view::viewstate, vsyncs)) != sizeof n) return 0;
    return n;
}

// One event of the session into the recording, at the frame the program
// is at.
void recordevent(script::event ev) {
    if (v.record == nullptr) return;
    ev.byframe = true;
    ev.when = vsyncs();
    char line[4 * script::textmax + 64];
    fwrite(line, 1, script::format(ev, line, sizeof line), v.record);
    fflush(v.record);
}

[[noreturn]] void die(const char *what) {
    fprintf(stderr, "pirt-view: %s: %s\n", what, errno != 0 ? strerror(errno) : SDL_GetError());
    exit(125);
}

// The link's folder and its files, as fixed paths, so that a signal handler
// can remove them without building strings.
char linkpaths[4][4096];

void removelink() {
    for (int i = 1; i < 4; ++i)
        if (linkpaths[i][0] != 0) unlink(linkpaths[i]);
    if (linkpaths[0][0] != 0) rmdir(linkpaths[0]);
}

void cleanup() {
    removelink();
    v.folder.clear();
}

// A signal that ends the viewer (its terminal closed, an interrupt, a
// fault of its own) still removes the folder; a hang-up is passed on to the
// program, as its console would, and the viewer ends as the signal says.
void dyingwithlink(int sig) {
    removelink();
    if (sig == SIGHUP && v.child > 0) kill(v.child, SIGHUP);
    signal(sig, SIG_DFL);
    raise(sig);
}

void removeonsignals() {
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction a = {};
        a.sa_handler = dyingwithlink;
        sigemptyset(&a.sa_mask);
        a.sa_flags = SA_RESETHAND;
        sigaction(sig, &a, nullptr);
    }
}

void makelink() {
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pirt-view-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) die("a folder for the link");
    v.folder = tmpl;
    const char *names[4] = {"", "/screen", "/state", "/mice"};
    for (int i = 0; i < 4; ++i)
        if (snprintf(linkpaths[i], sizeof linkpaths[i], "%s%s", tmpl.c_str(), names[i]) >= int{sizeof linkpaths[i]})
            die("a folder for the link (its name is too long)");
    atexit(cleanup);
    removeonsignals();
    v.statefd = open(linkpaths[2], O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (v.statefd < 0 || ftruncate(v.statefd, sizeof(view::viewstate)) != 0) die("the state record");
    if (mkfifo((v.folder + "/mice").c_str(), 0600) != 0) die("the mouse FIFO");
    // Read-write, so that it never waits for, nor loses, the reader.
    v.mice = open((v.folder + "/mice").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (v.mice < 0) die("the mouse FIFO");
}

void start(char **argv) {
    struct winsize ws {};
    bool sized = ioctl(1, TIOCGWINSZ, &ws) == 0;
    v.child = forkpty(&v.master, nullptr, nullptr, sized ? &ws : nullptr);
    if (v.child < 0) die("a pseudo-terminal");
    if (v.child == 0) {
        setenv("PIRT_SIM_VIEW", v.folder.c_str(), 1);
        if (v.replay != nullptr) {
            // The headless replay's own settings: the program reads the
            // script at its frames on the virtual clock, so the window shows
            // exactly what a run without it gives, paced by the window.
            setenv("PIRT_SIM_INPUT", v.replay, 1);
            setenv("PIRT_SIM_CLOCK", "virtual", 1);
        }
        execvp(argv[0], argv);
        fprintf(stderr, "pirt-view: %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    fcntl(v.master, F_SETFL, O_NONBLOCK);
}

bool readat(int fd, void *into, size_t n, off_t at) { return pread(fd, into, n, at) == static_cast<ssize_t>(n); }

int fitscale(const view::viewstate &s) {
    SDL_Rect d;
    if (SDL_GetDisplayUsableBounds(0, &d) != 0) d = {0, 0, 1280, 800};
    int k = 1;
    while (static_cast<int>(s.xres) * (k + 1) <= d.w && static_cast<int>(s.yres) * (k + 1) <= d.h) ++k;
    return k;
}

void title(const view::viewstate &s) {
    char t[128];
    snprintf(t, sizeof t, "%u \xc3\x97 %u \xc3\x97 %u, page %u%s", s.xres, s.yres, s.bits,
             s.yres != 0 ? s.yoffset / s.yres : 0, s.blanked ? ", blanked" : "");
    SDL_SetWindowTitle(v.window, t);
}

void resize(const view::viewstate &s) {
    // Fitted to the display at every geometry, the scale chosen kept while
    // the window still fits: a program that moves from a small mode to a
    // large one must not ask for a window no display has.
    int fit = fitscale(s);
    v.scale = v.chosen != 0 && v.chosen <= fit ? v.chosen : fit;
    SDL_SetWindowSize(v.window, static_cast<int>(s.xres) * v.scale, static_cast<int>(s.yres) * v.scale);
    if (v.texture == nullptr || v.texw != static_cast<int>(s.xres) || v.texh != static_cast<int>(s.yres)) {
        if (v.texture != nullptr) SDL_DestroyTexture(v.texture);
        v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      static_cast<int>(s.xres), static_cast<int>(s.yres));
        if (v.texture == nullptr) die("a texture");
        v.texw = static_cast<int>(s.xres);
        v.texh = static_cast<int>(s.yres);
    }
    v.px = static_cast<int>(s.xres) / 2;  // the runtime centres the reopened mouse
    v.py = static_cast<int>(s.yres) / 2;
}

// Draws the shown page when it or the state has changed since last time.
void refresh() {
    view::viewstate s;
    if (!viewlink::readstate(v.statefd, s, v.attached)) return;
    if (v.screenfd < 0) v.screenfd = open(linkpaths[1], O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (v.screenfd < 0 || !viewlink::readpage(v.screenfd, s, v.fresh)) return;
    bool geometry = s.xres != v.seen.xres || s.yres != v.seen.yres || s.bits != v.seen.bits;
    if (geometry) resize(s);
    // The frame counter moves at every vertical blank: what is shown is the
    // rest of the record, and the page.
    constexpr size_t shownfrom = offsetof(view::viewstate, xres);
    bool samestate = memcmp(reinterpret_cast<const uint8_t *>(&s) + shownfrom,
                            reinterpret_cast<const uint8_t *>(&v.seen) + shownfrom,
                            offsetof(view::viewstate, keys) - shownfrom) == 0;
    if (!v.redraw && samestate && v.page == v.fresh) return;
    if (!samestate) title(s);
    v.seen = s;
    v.page.swap(v.fresh);
    viewlink::convert(s, v.page, v.pixels);
    SDL_UpdateTexture(v.texture, nullptr, v.pixels.data(), static_cast<int>(s.xres * 4));
    SDL_RenderClear(v.renderer);
    SDL_Rect to = {0, 0, static_cast<int>(s.xres) * v.scale, static_cast<int>(s.yres) * v.scale};
    SDL_RenderCopy(v.renderer, v.texture, nullptr, &to);
    SDL_RenderPresent(v.renderer);
    v.redraw = false;
    if (v.shown++ == 0) {
        v.firstcpu = cputime();
        v.firstat = now();
    }
}

void send(const std::string &bytes) {
    for (size_t at = 0; at < bytes.size(); at += script::textmax) {
        script::event ev{};
        ev.kind = script::what::keys;
        ev.length = std::min(bytes.size() - at, script::textmax);
        memcpy(ev.text, bytes.data() + at, ev.length);
        recordevent(ev);
    }
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(v.master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p = {v.master, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return;  // the program has gone
        }
    }
}

// PS/2 packets that bring the program's pointer to (x, y) of its screen,
// with the buttons: at least one, each recorded as the move it carries.
bool sendpacket(const uint8_t packet[3], int dx, int dy, void *buttons) {
    if (write(v.mice, packet, 3) != 3) return false;  // a full FIFO: the program reads no mouse
    script::event ev{};
    ev.kind = script::what::mouse;
    ev.dx = dx, ev.dy = dy, ev.buttons = *static_cast<int *>(buttons);
    recordevent(ev);
    v.px += dx;
    v.py += dy;
    return true;
}

void mouseto(int x, int y, int buttons) {
    int w = static_cast<int>(v.seen.xres), h = static_cast<int>(v.seen.yres);
    x = x < 0 ? 0 : x > w ? w : x;
    y = y < 0 ? 0 : y > h ? h : y;
    buttons &= 7;
    script::packets(x - v.px, y - v.py, buttons, sendpacket, &buttons);
}

int sdlbuttons(uint32_t state) {
    return ((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0) |
           ((state & SDL_BUTTON_MMASK) ? 4 : 0);
}

// A key of the key state down or up, into the state record (and the
// recording, when it changes).
void setkey(int code, bool down) {
    uint8_t bit = static_cast<uint8_t>(1u << (code % 8)), before = v.keys[code / 8];
    if (down)
        v.keys[code / 8] |= bit;
    else
        v.keys[code / 8] &= static_cast<uint8_t>(~bit);
    if (before == v.keys[code / 8]) return;
    script::event ev{};
    ev.kind = down ? script::what::press : script::what::release;
    ev.code = code;
    recordevent(ev);
}

void keystate(const SDL_KeyboardEvent &k) {
    int code = eventcode(k.keysym.scancode);
    if (code >= 0 && code < 128) setkey(code, k.type == SDL_KEYDOWN);
    uint8_t locks = lockflags(SDL_GetModState());
    // A state record the program cut short takes no key state: nothing else
    // follows from that.
    (void)!pwrite(v.statefd, v.keys, sizeof v.keys, offsetof(view::viewstate, keys));
    (void)!pwrite(v.statefd, &locks, 1, offsetof(view::viewstate, lockflags));
}

bool dropnexttext = false;

// Window pixels to screen pixels; before the first picture the scale is not
// chosen yet.
int onscreen(int windowpixels) { return windowpixels / (v.scale > 0 ? v.scale : 1); }

void handle(const SDL_Event &e) {
    // While a script plays, the program takes no input from the window: the
    // viewer's own key (F12) and closing the window still work.
    bool playing = v.replay != nullptr;
    if (playing && e.type != SDL_KEYDOWN && e.type != SDL_WINDOWEVENT) return;
    if (playing && e.type == SDL_KEYDOWN && e.key.keysym.sym != SDLK_F12) return;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        keystate(e.key);
        if (e.type == SDL_KEYUP) break;
        if (e.key.keysym.sym == SDLK_F12) {  // the viewer's own key: the next scale
            v.chosen = v.scale = v.scale % 4 + 1;
            v.seen.xres = 0;  // sized again at the next look
            v.redraw = true;
            break;
        }
        bool typed;
        std::string bytes = consolebytes(e.key, &typed);
        dropnexttext = typed;
        send(bytes);
        break;
    }
    case SDL_TEXTINPUT:
        if (!dropnexttext) send(e.text.text);
        dropnexttext = false;
        break;
    case SDL_MOUSEMOTION:
        v.buttons = sdlbuttons(e.motion.state);
        mouseto(onscreen(e.motion.x), onscreen(e.motion.y), v.buttons);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Each press and each release is a packet of its own, with the
        // buttons as that event leaves them: a tap (a press and a release
        // handled in one frame) is still a click.
        int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2
                : e.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
        v.buttons = e.type == SDL_MOUSEBUTTONDOWN ? v.buttons | bit : v.buttons & ~bit;
        mouseto(onscreen(e.button.x), onscreen(e.button.y), v.buttons);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) v.redraw = true;
        break;
    }
}

// The program's console output, passed on; false once the terminal closed.
bool passoutput() {
    char buf[65536];
    for (;;) {
        ssize_t n = read(v.master, buf, sizeof buf);
        if (n > 0) {
            if (write(1, buf, static_cast<size_t>(n)) < 0) return true;
            continue;
        }
        return n < 0 && errno == EAGAIN;
    }
}

// PIRT_VIEW_STATS: what the viewing cost, on standard error at the end: the
// frames drawn after the first, this process's processor time for each
// against a memcpy of the page measured here, and the program's own
// processor time.
void stats() {
    if (getenv("PIRT_VIEW_STATS") == nullptr) return;
    rusage child;
    getrusage(RUSAGE_CHILDREN, &child);
    double cpu = cputime() - v.firstcpu, elapsed = now() - v.firstat;
    unsigned frames = v.shown > 1 ? v.shown - 1 : 1;
    size_t bytes = v.page.size() != 0 ? v.page.size() : 1280 * 720 * 2;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    double best = 1e30;
    for (int i = 0; i < 20; ++i) {
        double t0 = now();
        memcpy(b.data(), a.data(), bytes);
        __asm__ volatile("" : : "r"(b.data()) : "memory");
        best = std::min(best, now() - t0);
    }
    fprintf(stderr, "pirt-view: %u frames shown in %.2f s (%.1f a second); %.3f ms of processor a frame, "
                    "%.1f times a memcpy of the page (%.3f ms); the program used %.2f s of processor\n",
            frames, elapsed, frames / elapsed, 1e3 * cpu / frames, cpu / frames / best, 1e3 * best,
            seconds(child.ru_utime) + seconds(child.ru_stime));
}

// The program's end as a shell gives it, saying so when a signal ended it
// (unless it was this window's own hang-up when it was closed).
int statusof(const char *program, int status, bool hungup) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (!WIFSIGNALED(status)) return 1;
    int sig = WTERMSIG(status);
    if (!(hungup && sig == SIGHUP))
        fprintf(stderr, "pirt-view: %s killed by signal %d (%s)\n", program, sig, strsignal(sig));
    return 128 + sig;
}

// A program that has not opened the link after a while is not one of the
// simulated platform's: say so once, and keep waiting.
void hintifunattached(const char *program) {
    static bool said = false;
    if (said || v.attached || now() - v.startedat < 2.0) return;
    view::viewstate s;
    if (readat(v.statefd, &s.magic, sizeof s.magic, 0) && s.magic == view::magic) {
        v.attached = true;
        return;
    }
    said = true;
    fprintf(stderr, "pirt-view: %s has not opened the view after 2 s; a program shows here only when it is "
                    "linked with libpirtsim.a (not libpirt.a)\n", program);
}

// SDL with a real display. SDL falls back to a screenless driver where the
// display named cannot be reached: that is no display here, unless asked for.
bool opendisplay() {
    const char *asked = getenv("SDL_VIDEODRIVER"), *wayland = getenv("WAYLAND_DISPLAY");
    if ((asked == nullptr || *asked == 0) && (wayland == nullptr || *wayland == 0))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // nor a word from the Wayland client library
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "pirt-view: no display: %s\n", SDL_GetError());
        return false;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    bool screenless = driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    if (screenless && (asked == nullptr || strcmp(asked, driver) != 0)) {
        const char *display = getenv("DISPLAY");
        fprintf(stderr, "pirt-view: no display: %s cannot be reached\n", display != nullptr ? display : "the display");
        SDL_Quit();
        return false;
    }
    return true;
}

const char usage[] =
    "usage: pirt-view [--scale N] [--record FILE | --replay FILE] PROGRAM [ARGS...]\n"
    "       pirt-view --help | --version\n"
    "Runs PROGRAM, a Pi program linked with libpirtsim.a, and shows its simulated screen\n"
    "live in a window: keys typed there reach it as the Pi's console sends them, the mouse\n"
    "there is its /dev/input/mice. F12 takes the next whole scale; --scale N (1 to 16) sets\n"
    "it. The window closes when the program ends, and pirt-view exits with its status.\n"
    "--record FILE writes the session's input as a script (PIRT_SIM_INPUT's form: keys,\n"
    "key state and mouse packets at the frames they came); --replay FILE plays one in the\n"
    "window, frame-exact: the program reads it as PIRT_SIM_CLOCK=virtual PIRT_SIM_INPUT=FILE\n"
    "PROGRAM does without a window, and the window's input does not reach it meanwhile.\n";

// The options before the program, or an exit status to leave with at once.
int options(int argc, char **argv, int &first) {
    first = 1;
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("pirt-view %s\n", PIRT_VERSION_TEXT);
        return 0;
    }
    for (; first + 1 < argc; first += 2) {
        const char *option = argv[first], *value = argv[first + 1];
        if (strcmp(option, "--scale") == 0) {
            v.chosen = v.scale = atoi(value);
            if (v.scale < 1 || v.scale > 16) {
                fprintf(stderr, "pirt-view: --scale takes 1 to 16\n");
                return 125;
            }
        } else if (strcmp(option, "--record") == 0 && v.recordpath == nullptr && v.replay == nullptr) {
            v.recordpath = value;  // opened once the command is accepted: a refused one destroys nothing
        } else if (strcmp(option, "--replay") == 0 && v.recordpath == nullptr && v.replay == nullptr) {
            size_t events;
            int line;
            const char *why;
            script::event *checked = script::parsefile(value, &events, &line, &why);  // its mistakes said here
            if (checked == nullptr) {
                fprintf(stderr, "pirt-view: --replay %s:%d: %s\n", value, line, why);
                return 125;
            }
            free(checked);
            v.replay = value;
        } else {
            break;
        }
    }
    if (first >= argc || argv[first][0] == '-') {
        fputs(usage, stderr);
        return 125;
    }
    return -1;
}

// --record's file, written from the start.
bool openrecording() {
    v.record = fopen(v.recordpath, "w");
    if (v.record == nullptr) {
        fprintf(stderr, "pirt-view: --record %s: %s\n", v.recordpath, strerror(errno));
        return false;
    }
    fprintf(v.record, "# a session recorded by pirt-view: frame N is after the program's Nth wait\n");
    return true;
}

// No window can open without a display: one line, before SDL says more.
bool displayknown() {
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char *value = getenv(name);
        if (value != nullptr && *value != 0) return true;
    }
    fprintf(stderr, "pirt-view: no display (DISPLAY is not set): run it on a desktop, or under xvfb-run\n");
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    int first;
    int done = options(argc, argv, first);
    if (done >= 0) return done;
    if (!displayknown()) return 1;
    signal(SIGPIPE, SIG_IGN);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole pixels at every scale
    if (!opendisplay()) return 1;
    if (v.recordpath != nullptr && !openrecording()) return 125;
    makelink();
    v.window = SDL_CreateWindow("pirt-view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    if (v.window == nullptr) die("a window");
    v.renderer = SDL_CreateRenderer(v.window, -1, 0);
    if (v.renderer == nullptr) die("a renderer");
    SDL_ShowCursor(SDL_DISABLE);  // the program draws its own pointer
    SDL_StartTextInput();
    start(argv + first);
    v.startedat = now();
    int status = 0;
    bool hungup = false;
    for (bool open = true;;) {
        pollfd p = {v.master, POLLIN, 0};
        poll(&p, open ? 1 : 0, 16);
        if (open) open = passoutput();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) {
                kill(v.child, SIGHUP);  // as a closed console would
                hungup = true;
            } else {
                handle(e);
            }
        refresh();
        hintifunattached(argv[first]);
        if (waitpid(v.child, &status, WNOHANG) == v.child) break;
    }
    passoutput();
    stats();
    if (v.record != nullptr) fclose(v.record);
    SDL_Quit();
    return statusof(argv[first], status, hungup);
}
