#include "settings.h"

#include <stddef.h>
#include <stdlib.h>

namespace settings {

namespace {

// Each setting's name and its field: the one list of them.
struct field {
    const char *name;
    const char *record::*value;
};
constexpr field fields[] = {
    {"PIRT_SIM_REDIRECT", &record::redirect},     {"PIRT_SIM_FB", &record::fb},
    {"PIRT_SIM_DRIVER", &record::driver},         {"PIRT_SIM_VSYNC", &record::vsync},
    {"PIRT_SIM_PANS", &record::pans},             {"PIRT_SIM_SCREENSHOT", &record::screenshot},
    {"PIRT_SIM_FRAMES", &record::frames},         {"PIRT_SIM_VIEW", &record::view},
    {"PIRT_SIM_CLOCK", &record::clock},           {"PIRT_SIM_INPUT", &record::input},
    {"PIRT_SIM_EXPECT", &record::expect},         {"PIRT_SIM_CALLS", &record::calls},
    {"PIRT_SIM_REFUSE", &record::refuse},         {"PIRT_SIM_PRINTER", &record::printer},
};
constexpr int nfields = sizeof fields / sizeof fields[0];
static_assert(nfields * sizeof(const char *) == sizeof(record), "a name for every field");

record values;
bool read;

}  // namespace

const char *const names[] = {
    fields[0].name, fields[1].name, fields[2].name,  fields[3].name,  fields[4].name,  fields[5].name, fields[6].name,
    fields[7].name, fields[8].name, fields[9].name, fields[10].name, fields[11].name, fields[12].name,
    fields[13].name,
};
const int count = nfields;
static_assert(sizeof names / sizeof names[0] == nfields);

void reread() {
    // The environment's own strings: they live as long as the process (a
    // later setenv makes new ones and leaves these).
    for (const field &f : fields) values.*f.value = getenv(f.name);
    read = true;
}

const record &get() {
    if (!read) reread();
    return values;
}

}  // namespace settings
