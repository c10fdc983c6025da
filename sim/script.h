// The script of a session (session.h describes its lines): one event a
// line, read by the simulated platform and by the viewer's --replay,
// written by the viewer's --record. Plain C structures: C programs link the
// simulated platform without the C++ library.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace script {

enum class what : uint8_t { keys, press, release, mouse, shot, hangup };

constexpr size_t textmax = 256;

struct event {
    bool byframe;   // when counts vertical-blank waits, else milliseconds
    int64_t when;
    what kind;
    char text[textmax];  // the bytes of keys, the name of a shot
    size_t length;       // of text
    int code;            // the Linux key code of press and release
    int dx, dy;          // a mouse packet's movement, dy down the screen
    int buttons;         // its buttons: 1 left, 2 right, 4 middle
    int line;            // where the script said it
};

// One line (changed in place: the comment cut off) into ev: 1 an event, 0
// nothing (blank, or a comment), -1 a mistake, *why saying which.
int parseline(char *text, event &ev, const char **why);

// A whole script, in order of time: the events (malloc'd; *count of them),
// or null with the mistake's line (0: the file cannot be read) and text.
event *parsefile(const char *path, size_t *count, int *line, const char **why);

// ev as a line of a script, ending in a new line, into out (room bytes at
// most, the end cut off if it does not fit); its length.
size_t format(const event &ev, char *out, size_t room);

// A move of dx right and dy down with these buttons (1 left, 2 right,
// 4 middle) as the PS/2 packets /dev/input/mice gives: the buttons and the
// signs of both moves in the first byte, then the moves' low bytes, y
// counted upward. As many packets as the move takes, each carrying at most
// 255 an axis (a packet holds -256 to 255), and one for no move (the
// buttons alone). put gets each packet with the part of the move it carries
// and returns false to stop (a full queue); the packets put. The one
// encoder of the session's scripts, the viewer and the web page.
using putpacket = bool (*)(const uint8_t packet[3], int dx, int dy, void *context);
int packets(int dx, int dy, int buttons, putpacket put, void *context);

}  // namespace script
