// The sources of input (input.h).
#include "input.h"

#include "session.h"
#include "simview.h"
#if defined(__EMSCRIPTEN__)
#include "page.h"
#endif

namespace {

const input::source terminal = {"terminal", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr, nullptr};

const input::source script = {"script",  session::readinput, session::waiting, session::pushinput, nullptr, nullptr,
                              nullptr,   false,              nullptr,          nullptr};

// The window's keys and lock flags (the platform's own until the viewer has
// made its record), and its mouse; the console's bytes come through the
// terminal the viewer runs the program in.
const input::source viewer = {"viewer", nullptr, nullptr, nullptr, simview::keys, simview::lockflags,
                              simview::openmice, true, nullptr, nullptr};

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

}  // namespace input
