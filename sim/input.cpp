// The sources of input (input.h).
#include "input.h"

#include "session.h"
#include "simview.h"
#if defined(__EMSCRIPTEN__)
#include "page.h"
#endif

namespace {

const input::source terminal = {.name = "terminal"};

const input::source script = {
    .name = "script", .read = session::readinput, .waiting = session::waiting, .push = session::pushinput};

// The window's keys and lock flags (the platform's own until the viewer has
// made its record), and its mouse; the console's bytes come through the
// terminal the viewer runs the program in.
const input::source viewer = {.name = "viewer",
                              .keys = simview::keys,
                              .lockflags = simview::lockflags,
                              .openmice = simview::openmice,
                              .keyboard = true};

const input::source *chosen;

const input::source *pick() {
    if (session::ownsinput()) return &script;
#if defined(__EMSCRIPTEN__)
    if (page::on()) return &page::input;
#endif
    if (simview::on()) return &viewer;
    return &terminal;
}

}  // namespace

namespace input {

const source &now() {
    if (chosen == nullptr) chosen = pick();
    return *chosen;
}

void choose() { chosen = nullptr; }

void breathe() {
    if (now().breathe != nullptr) now().breathe();
}

}  // namespace input
