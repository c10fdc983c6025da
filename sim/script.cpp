// The session script's lines (script.h): read for the simulated platform and
// the viewer's replay, written for the viewer's recording.
#include "script.h"

#include <ctype.h>
#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace script {

namespace {

// Where the line's comment starts: its first "#" outside a quoted text, or
// null when it has none.
char *commentat(char *text) {
    // A backslash escapes only inside quotes, so an escaped quote does not end the text: in keys
    // "a\"#b" # note, the first # is part of the text and the second starts the comment.
    bool inquote = false;
    for (char *c = text; *c != 0; ++c) {
        // Without the test for the terminator, a backslash at the very end would let the loop step
        // over it and read on.
        if (*c == '\\' && inquote && c[1] != 0) ++c;
        else if (*c == '"') inquote = !inquote;
        else if (*c == '#' && !inquote) return c;
    }
    return nullptr;
}

bool endswith(const char *s, const char *end) {
    size_t n = strlen(s), k = strlen(end);
    return n >= k && strcmp(s + n - k, end) == 0;
}

// The name is kept without its KEY_ prefix, which keycode checks and skips before it looks here.
struct keyname {
    const char *name;
    int code;
};
// The kernel's key codes a script names most, by the kernel's own names.
#define KEYNAME(name) {#name, KEY_##name}
constexpr keyname keynames[] = {
    KEYNAME(ESC),      KEYNAME(1),        KEYNAME(2),         KEYNAME(3),        KEYNAME(4),      KEYNAME(5),
    KEYNAME(6),        KEYNAME(7),        KEYNAME(8),         KEYNAME(9),        KEYNAME(0),      KEYNAME(BACKSPACE),
    KEYNAME(TAB),      KEYNAME(Q),        KEYNAME(W),         KEYNAME(E),        KEYNAME(R),      KEYNAME(T),
    KEYNAME(Y),        KEYNAME(U),        KEYNAME(I),         KEYNAME(O),        KEYNAME(P),      KEYNAME(ENTER),
    KEYNAME(LEFTCTRL), KEYNAME(A),        KEYNAME(S),         KEYNAME(D),        KEYNAME(F),      KEYNAME(G),
    KEYNAME(H),        KEYNAME(J),        KEYNAME(K),         KEYNAME(L),        KEYNAME(LEFTSHIFT), KEYNAME(Z),
    KEYNAME(X),        KEYNAME(C),        KEYNAME(V),         KEYNAME(B),        KEYNAME(N),      KEYNAME(M),
    KEYNAME(RIGHTSHIFT), KEYNAME(LEFTALT), KEYNAME(SPACE),    KEYNAME(CAPSLOCK), KEYNAME(F1),     KEYNAME(F2),
    KEYNAME(F3),       KEYNAME(F4),       KEYNAME(F5),        KEYNAME(F6),       KEYNAME(F7),     KEYNAME(F8),
    KEYNAME(F9),       KEYNAME(F10),      KEYNAME(RIGHTCTRL), KEYNAME(RIGHTALT), KEYNAME(HOME),   KEYNAME(UP),
    KEYNAME(PAGEUP),   KEYNAME(LEFT),     KEYNAME(RIGHT),     KEYNAME(END),      KEYNAME(DOWN),   KEYNAME(PAGEDOWN),
    KEYNAME(INSERT),   KEYNAME(DELETE),   KEYNAME(NUMLOCK),   KEYNAME(SCROLLLOCK),
};
#undef KEYNAME

int keycode(const char *word) {
    // A number is the kernel's code, not the digit's key: "1" gives 1, which is KEY_ESC, while
    // "KEY_1" gives 2. Digits alone pass, so "-1" falls through and is refused.
    if (*word != 0 && strspn(word, "0123456789") == strlen(word)) {
        int n = atoi(word);
        return n < 128 ? n : -1;  // the key state holds codes 0 to 127
    }
    if (strncmp(word, "KEY_", 4) != 0) return -1;
    for (const keyname &k : keynames)
        if (strcmp(word + 4, k.name) == 0) return k.code;
    return -1;
}

// The quoted text from p on into ev's text, its escapes as in C; false
// when it is not one or is too long.
bool quoted(const char *&p, event &ev) {
    // On success p is just past the closing quote. ev.length must be 0 on entry, and it is what
    // ends the text, since \x00 can put a zero byte in it. On failure ev is left partly filled.
    if (*p != '"') return false;
    for (++p; *p != '"'; ++p) {
        // The closing quote is tested first, so a text of exactly textmax bytes still passes.
        if (*p == 0 || ev.length == textmax) return false;
        char c = *p;
        if (c == '\\') {
            switch (*++p) {
            case 'r': c = '\r'; break;
            case 'n': c = '\n'; break;
            case 'e': c = '\033'; break;
            case 't': c = '\t'; break;
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            case 'x': {
                int v = 0, digits = 0;
                // Takes one or two digits and leaves p on the last, as the outer loop steps past
                // it: \x41B is the byte 4 * 16 + 1 = 65 and then a plain B. Setting bit 0x20 turns
                // A to F into lower case.
                for (; digits < 2 && isxdigit(static_cast<unsigned char>(p[1])); ++digits, ++p)
                    v = v * 16 + (isdigit(static_cast<unsigned char>(p[1])) ? p[1] - '0' : (p[1] | 0x20) - 'a' + 10);
                if (digits == 0) return false;
                c = static_cast<char>(v);
                break;
            }
            default: return false;
            }
        }
        ev.text[ev.length++] = c;
    }
    ++p;
    return true;
}

// The next word from p into w (at most textmax - 1 bytes); empty at the end.
const char *word(const char *&p, char (&w)[textmax]) {
    while (*p == ' ' || *p == '\t') ++p;
    // An overlong word is cut in w, but p still passes all of it, so that its tail is not taken
    // for the next word.
    size_t n = 0;
    for (; *p != 0 && *p != ' ' && *p != '\t'; ++p)
        if (n + 1 < textmax) w[n++] = *p;
    w[n] = 0;
    return w;
}

bool number(const char *w, int64_t lo, int64_t hi, int64_t &v) {
    char *end;
    v = strtoll(w, &end, 10);
    // An empty word would leave end on its terminator and pass as 0 without the first test. A
    // value too large for strtoll comes back as the type's limit, which the callers' bounds
    // refuse.
    return *w != 0 && *end == 0 && v >= lo && v <= hi;
}

// One line of the script into ev; the mistake's text, or null.
const char *parseevent(const char *p, event &ev) {
    char w[textmax];
    // ev must come in zeroed: byframe stays false for a time in ms, and length and buttons build
    // up from 0. The bound on ms leaves room to turn it into nanoseconds without overflow.
    if (strcmp(word(p, w), "frame") == 0) {
        ev.byframe = true;
        if (!number(word(p, w), 0, INT64_MAX / 2, ev.when)) return "\"frame\" wants a frame number";
    } else if (!number(w, 0, INT64_MAX / 2000000, ev.when) || strcmp(word(p, w), "ms") != 0) {
        return "a line begins with \"frame N\" or \"N ms\"";
    }
    word(p, w);
    while (*p == ' ' || *p == '\t') ++p;
    if (strcmp(w, "keys") == 0) {
        ev.kind = what::keys;
        if (!quoted(p, ev)) return "\"keys\" wants a quoted text (at most 256 bytes)";
    } else if (strcmp(w, "press") == 0 || strcmp(w, "release") == 0) {
        // The kind is taken from w before the next call of word overwrites it with the key.
        ev.kind = w[0] == 'p' ? what::press : what::release;
        ev.code = keycode(word(p, w));
        if (ev.code < 0) return "a key is a Linux key name (KEY_LEFTSHIFT) or a number below 128";
    } else if (strcmp(w, "mouse") == 0) {
        ev.kind = what::mouse;
        int64_t dx, dy;
        if (!number(word(p, w), -255, 255, dx) || !number(word(p, w), -255, 255, dy))
            return "\"mouse\" wants DX DY, each -255 to 255";
        ev.dx = static_cast<int>(dx), ev.dy = static_cast<int>(dy);
        // The buttons named are those held during the move, in the bits that packets sends. With
        // none named, the event holds none.
        for (word(p, w); *w != 0; word(p, w)) {
            if (strcmp(w, "left") == 0) ev.buttons |= 1;
            else if (strcmp(w, "right") == 0) ev.buttons |= 2;
            else if (strcmp(w, "middle") == 0) ev.buttons |= 4;
            else return "a mouse button is left, right or middle";
        }
    } else if (strcmp(w, "shot") == 0) {
        ev.kind = what::shot;
        word(p, w);
        // Five is one character and ".png", so a bare ".png" is refused.
        if (strlen(w) < 5 || !endswith(w, ".png") || strchr(w, '/') != nullptr)
            return "\"shot\" wants a file name ending in .png, without a folder";
        snprintf(ev.text, sizeof ev.text, "%s", w);
    } else if (strcmp(w, "hangup") == 0) {
        ev.kind = what::hangup;
    } else {
        return "the event is one of keys, press, release, mouse, shot, hangup";
    }
    // Catches text stuck to a closing quote too, as quoted stops right after it.
    if (*word(p, w) != 0) return "more on the line than the event takes";
    return nullptr;
}

}  // namespace

// Gives 1 for an event, 0 for a blank or comment line, -1 for a mistake. The text is cut in place.
// At 0 neither ev nor why is touched, so a caller that tests why must set it to null beforehand.
int parseline(char *text, event &ev, const char **why) {
    text[strcspn(text, "\r\n")] = 0;
    if (char *comment = commentat(text)) *comment = 0;
    if (text[strspn(text, " \t")] == 0) return 0;
    memset(&ev, 0, sizeof ev);
    *why = parseevent(text, ev);
    return *why == nullptr ? 1 : -1;
}

namespace {

// The longest line kept: an event's text fits it many times over. A longer
// line is a mistake unless what is past this is part of a comment.
constexpr size_t linemax = 4096;

// The next line of f into text (linemax bytes): 1 a line, 0 the end, -1 a
// mistake. A NUL byte is one at once (so /dev/zero is refused, not read
// for ever), and so is a line too long for an event.
int readline(FILE *f, char *text, const char **why) {
    size_t n = 0;
    bool any = false, over = false;
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
        any = true;
        if (c == 0) {
            *why = "a NUL byte: this is not a script";
            return -1;
        }
        // Bytes past the limit are still read, so that the next call starts at the next line.
        if (n < linemax - 1) text[n++] = static_cast<char>(c);
        else over = true;
    }
    // getc gives EOF for a failed read as well as for the end, and a failure must not pass as a
    // complete script.
    if (c == EOF && ferror(f)) {
        *why = strerror(errno);
        return -1;
    }
    text[n] = 0;
    if (over && commentat(text) == nullptr) {  // past the kept bytes only a comment may go on
        *why = "a line of more than 4095 bytes that is not a comment";
        return -1;
    }
    // A last line without a newline still counts, while an end right after a newline does not: "a"
    // and "a\n" are both one line.
    return any || c == '\n' ? 1 : 0;
}

// The events array grown by one; false when there is no memory for it.
bool append(event *&events, size_t &room, size_t count, const event &ev) {
    // Room goes 64, 128, 256 and so on. When realloc fails, the old array is still valid and still
    // the caller's to free.
    if (count == room) {
        size_t more = room ? 2 * room : 64;
        event *bigger = static_cast<event *>(realloc(events, more * sizeof(event)));
        if (bigger == nullptr) return false;
        events = bigger;
        room = more;
    }
    events[count] = ev;
    return true;
}

}  // namespace

// The caller frees the array. Null means a mistake, with line where it was found (0 if the file
// was not opened); count may then still tell of events read before it, which are gone.
event *parsefile(const char *path, size_t *count, int *line, const char **why) {
    *count = 0;
    *line = 0;
    struct stat sb;
    FILE *f = fopen(path, "r");
    // Opening a folder for reading can succeed, hence the check after it.
    if (f == nullptr || fstat(fileno(f), &sb) != 0 || S_ISDIR(sb.st_mode)) {
        *why = f == nullptr ? strerror(errno) : "a folder, not a script";
        if (f != nullptr) fclose(f);
        return nullptr;
    }
    event *events = nullptr;
    size_t room = 0;
    // One buffer for all calls, so two must not run at once.
    static char text[linemax];
    int64_t lastframe = 0, lastms = 0;
    *why = nullptr;
    // A mistake sets why, which ends the loop even where the body just continues.
    while (*why == nullptr) {
        ++*line;  // the line being read, for a mistake in it
        int got = readline(f, text, why);
        // The call that found the end read no line, so its count is taken back.
        if (got == 0) --*line;
        if (got <= 0) break;
        event ev;
        got = parseline(text, ev, why);
        if (got <= 0) continue;
        // Frames and milliseconds are ordered apart: "20 ms" may follow "frame 100", but not "30
        // ms". Equal times are allowed.
        int64_t &last = ev.byframe ? lastframe : lastms;
        if (ev.when < last) {
            *why = "events come in the order of their times";
            break;
        }
        last = ev.when;
        ev.line = *line;
        if (!append(events, room, *count, ev)) *why = "no memory for the script";
        else ++*count;
    }
    fclose(f);
    if (*why != nullptr) {
        free(events);
        return nullptr;
    }
    // A script without events gives a non-null array with count 0, as null would mean a mistake.
    return events != nullptr ? events : static_cast<event *>(malloc(sizeof(event)));
}

// Writes a line that parseline reads back. A result equal to room means that the line was cut.
size_t format(const event &ev, char *out, size_t room) {
    // In the order of the bits: buttons of 5 gives "left middle".
    static const char *const buttons[] = {"left", "right", "middle"};
    int n = ev.byframe ? snprintf(out, room, "frame %lld ", static_cast<long long>(ev.when))
                       : snprintf(out, room, "%lld ms ", static_cast<long long>(ev.when));
    auto put = [&](const char *s) {
        // snprintf returns the length it wanted, so n goes on counting after out is full, when a
        // size of 0 keeps it from writing.
        int k = snprintf(out + n, n < int(room) ? room - size_t(n) : 0, "%s", s);
        n += k;
    };
    char piece[64];
    switch (ev.kind) {
    case what::keys:
        put("keys \"");
        for (size_t i = 0; i < ev.length; ++i) {
            unsigned char c = static_cast<unsigned char>(ev.text[i]);
            const char *named = c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == 27 ? "\\e" : c == '\t' ? "\\t"
                              : c == '\\' ? "\\\\" : c == '"' ? "\\\"" : nullptr;
            // Two digits each time, so that a digit after the byte is not read as part of it: byte
            // 1 and then "2" is \x012.
            if (named != nullptr) snprintf(piece, sizeof piece, "%s", named);
            else if (c < 32 || c >= 127) snprintf(piece, sizeof piece, "\\x%02x", c);
            else snprintf(piece, sizeof piece, "%c", c);
            put(piece);
        }
        put("\"");
        break;
    case what::press:
    case what::release:
        snprintf(piece, sizeof piece, "%s %d", ev.kind == what::press ? "press" : "release", ev.code);
        put(piece);
        break;
    case what::mouse:
        snprintf(piece, sizeof piece, "mouse %d %d", ev.dx, ev.dy);
        put(piece);
        for (int b = 0; b < 3; ++b)
            if (ev.buttons & 1 << b) {
                put(" ");
                put(buttons[b]);
            }
        break;
    case what::shot:
        put("shot ");
        put(ev.text);
        break;
    case what::hangup: put("hangup"); break;
    }
    put("\n");
    return size_t(n) < room ? size_t(n) : room;
}

// Splits a move into packets of at most 255 each way and returns how many put took. A dx of 600
// goes as 255, 255 and 90, each with the same buttons. The loop runs at least once, so a change of
// buttons without a move is sent too.
int packets(int dx, int dy, int buttons, putpacket put, void *context) {
    constexpr int most = 255;
    int n = 0;
    do {
        int x = dx > most ? most : dx < -most ? -most : dx, y = dy > most ? most : dy < -most ? -most : dy;
        // The packet counts y upwards, dy downwards. put is still given y in the direction of dy.
        int up = -y;
        // Each move is nine bits: the low eight in its own byte, the sign in the first. An x of -3
        // is 0xFD with 0x10 set.
        const uint8_t p[3] = {static_cast<uint8_t>(0x08 | (buttons & 7) | (x < 0 ? 0x10 : 0) | (up < 0 ? 0x20 : 0)),
                              static_cast<uint8_t>(x), static_cast<uint8_t>(up)};
        // Once put refuses a packet, the rest of the move is dropped.
        if (!put(p, x, y, context)) break;
        ++n;
        dx -= x, dy -= y;
    } while (dx != 0 || dy != 0);
    return n;
}

}  // namespace script
