/* The board test's /init: a static ARM program that readies an emulated
 * ARM machine the way a Pi's system would, runs the board program on the
 * serial console, reports its exit status and powers the machine off.
 *
 * It mounts the kernel's file systems, loads the modules listed in
 * /etc/modules.list with the parameters the kernel command line gives them
 * (as modprobe would) and waits for /dev/fb0, the keyboard and the mouse.
 * The devices keep the numbers the kernel gave them (on the virt machine
 * event0 is the power button): the runtime finds the keyboard itself.
 * tty1 goes into graphics mode so that the console does not draw over the
 * framebuffer.
 *
 * Where the kernel draws a console over a display card (its framebuffer
 * emulation is on) and /console exists, that program then runs three times with tty1 in text
 * mode and a line of text on it, leaving by a normal end, SIGTERM and
 * SIGKILL, and (before the kill, after which bochs has lost the console's
 * old text) once while another program holds the card as master; after
 * each, the host takes a screendump of the console.
 *
 * Where /loads holds programs, each is first started under ptrace and
 * killed where it stops, before its first instruction: "@@LOADS name
 * started", or how it ended instead (a kernel that cannot map a program's
 * load segments with its page size kills it with SIGSEGV there). */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static char cmdline[4096];

static void say(const char *what, const char *detail) {
    printf("init: %s%s%s\n", what, detail[0] ? ": " : "", detail);
    fflush(stdout);
}

/* The "name.key=value" words of the command line for module name. */
static void parameters(const char *name, char *out, size_t max) {
    char words[sizeof cmdline];
    size_t n = strlen(name);
    out[0] = 0;
    strcpy(words, cmdline);
    for (char *w = strtok(words, " \n"); w != NULL; w = strtok(NULL, " \n")) {
        for (char *c = w; *c != 0 && *c != '.'; ++c)
            if (*c == '-') *c = '_';
        if (strncmp(w, name, n) == 0 && w[n] == '.' && strlen(out) + strlen(w) + 2 < max) {
            strcat(out, w + n + 1);
            strcat(out, " ");
        }
    }
}

static void modules(void) {
    FILE *list = fopen("/etc/modules.list", "r");
    char path[512];
    while (list != NULL && fgets(path, sizeof path, list) != NULL) {
        path[strcspn(path, "\n")] = 0;
        const char *base = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
        char name[128], params[512];
        snprintf(name, sizeof name, "%s", base);
        *strstr(name, ".ko") = 0;
        for (char *c = name; *c != 0; ++c)
            if (*c == '-') *c = '_';
        parameters(name, params, sizeof params);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || (syscall(SYS_finit_module, fd, params, 0) != 0 && errno != EEXIST)) say("cannot load", name);
        if (fd >= 0) close(fd);
    }
    if (list != NULL) fclose(list);
}

static int has(unsigned long *bits, int bit) { return (bits[bit / (8 * sizeof *bits)] >> (bit % (8 * sizeof *bits))) & 1; }

/* The event device with a key A (the keyboard) or a left button and
 * relative motion (a mouse), -1 if none yet. */
static int find(int mouse) {
    for (int i = 0; i < 16; ++i) {
        char path[64];
        snprintf(path, sizeof path, "/dev/input/event%d", i);
        int fd = open(path, O_RDONLY);
        if (fd < 0) continue;
        unsigned long keys[KEY_MAX / (8 * sizeof(long)) + 1] = {0}, rel[1] = {0};
        ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys);
        ioctl(fd, EVIOCGBIT(EV_REL, sizeof rel), rel);
        close(fd);
        if (mouse ? has(keys, BTN_LEFT) && has(rel, REL_X) : has(keys, KEY_A)) return i;
    }
    return -1;
}

static void waitfor(const char *what, int (*ready)(void)) {
    for (int i = 0; i < 100 && !ready(); ++i) usleep(50000);
    if (!ready()) say("no", what);
}
static int fbready(void) { return access("/dev/fb0", F_OK) == 0; }
/* A display: the framebuffer, or only the card where the kernel has no
 * framebuffer emulation. */
static int displayready(void) { return fbready() || access("/dev/dri/card0", F_OK) == 0; }

/* A program run as a child, with the environment given; its exit status,
 * or 128 and the signal that ended it. The serial console's settings are
 * put back after it, as a program killed leaves them raw. */
static int runchild(const char *path, char *way) {
    struct termios saved;
    int have = tcgetattr(0, &saved) == 0;
    pid_t pid = fork();
    if (pid == 0) {
        char *argv[] = {(char *)path, NULL}, *envp[] = {"PATH=/", "TERM=linux", way, NULL};
        execve(path, argv, envp);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (have) tcsetattr(0, TCSANOW, &saved);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/* "@@SHOWCONSOLE tag": the host takes a screendump and answers with a line. */
static void console(const char *tag) {
    char answer[8];
    printf("@@SHOWCONSOLE %s\n", tag);
    fflush(stdout);
    read(0, answer, sizeof answer);
}

/* Another program that holds the card as master, as a desktop's compositor
 * does, until killed; it has the card once this returns. */
static pid_t holdcard(void) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/dev/dri/card0", O_RDWR); /* the first opener is master */
        ioctl(fd, _IO('d', 0x1e), 0);            /* DRM_IOCTL_SET_MASTER, should it not be */
        write(ready[1], "k", 1);
        for (;;) pause();
    }
    char k;
    read(ready[0], &k, 1);
    close(ready[0]);
    close(ready[1]);
    return pid;
}

static void consoleways(int tty) {
    if (tty < 0 || !fbready() || access("/dev/dri/card0", F_OK) != 0 || access("/console", X_OK) != 0) return;
    ioctl(tty, KDSETMODE, KD_TEXT);
    dprintf(tty, "\033[2J\033[Hpirt board test: the console's own text\n");
    usleep(300000);
    console("before");
    /* held: while another program holds the card, the mode set is refused
     * and the program says why; the console keeps the display. */
    static char ways[][16] = {"WAY=end", "WAY=term", "WAY=held", "WAY=kill"};
    for (int i = 0; i < 4; ++i) {
        pid_t holder = strcmp(ways[i], "WAY=held") == 0 ? holdcard() : -1;
        int status = runchild("/console", ways[i]);
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, NULL, 0);
        }
        dprintf(tty, "\n");  /* bochs shows the console again at its next line */
        usleep(300000);
        printf("@@WAYEXIT %s %d\n", ways[i] + 4, status);
        console(ways[i] + 4);
    }
}
/* The program stops with SIGTRAP once the kernel has mapped it, before it
 * runs, if it can be mapped at all. */
static void loads(void) {
    DIR *dir = opendir("/loads");
    for (struct dirent *e; dir != NULL && (e = readdir(dir)) != NULL;) {
        if (e->d_name[0] == '.') continue;
        char path[320];
        snprintf(path, sizeof path, "/loads/%s", e->d_name);
        pid_t pid = fork();
        if (pid == 0) {
            char *argv[] = {path, NULL}, *envp[] = {NULL};
            ptrace(PTRACE_TRACEME, 0, NULL, NULL);
            execve(path, argv, envp);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP)
            printf("@@LOADS %s started\n", e->d_name);
        else if (WIFSTOPPED(status) || WIFSIGNALED(status))
            printf("@@LOADS %s signal-%d\n", e->d_name, WIFSTOPPED(status) ? WSTOPSIG(status) : WTERMSIG(status));
        else
            printf("@@LOADS %s status-%d\n", e->d_name, WEXITSTATUS(status));
        fflush(stdout);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (dir != NULL) closedir(dir);
}

static int keyboardready(void) { return find(0) >= 0; }
static int mouseready(void) { return find(1) >= 0; }

int main(void) {
    mount("devtmpfs", "/dev", "devtmpfs", 0, NULL);
    mount("proc", "/proc", "proc", 0, NULL);
    mount("sysfs", "/sys", "sysfs", 0, NULL);
    int console = open("/dev/console", O_RDWR);
    if (console >= 0) {
        dup2(console, 0), dup2(console, 1), dup2(console, 2);
        if (console > 2) close(console);
    }
    int fd = open("/proc/cmdline", O_RDONLY);
    if (fd >= 0) {
        ssize_t n = read(fd, cmdline, sizeof cmdline - 1);
        cmdline[n > 0 ? n : 0] = 0;
        close(fd);
    }
    loads();
    modules();
    waitfor("display", displayready);
    waitfor("keyboard", keyboardready);
    waitfor("mouse", mouseready);
    int tty = open("/dev/tty1", O_RDWR);
    if (tty >= 0) ioctl(tty, KDSETMODE, KD_GRAPHICS);
    say("starting the program", "");
    printf("@@APPEXIT %d\n", runchild("/app", "WAY=none"));
    fflush(stdout);
    char answer[8];
    read(0, answer, sizeof answer);  /* the host has taken its last screendump */
    consoleways(tty);
    printf("@@DONE\n");
    fflush(stdout);
    if (tty >= 0) ioctl(tty, KDSETMODE, KD_TEXT);
    sync();
    reboot(RB_POWER_OFF);
    return 0;
}
