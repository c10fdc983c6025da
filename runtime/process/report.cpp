// The run-time error report, printed once at the end of the process when an
// error is still recorded: a bell, a fresh line, "RUN-TIME ERROR ", the
// number through the console device and the error's text.
#include "devices/devices.h"
#include "numtext/numtext.h"
#include "process.h"

namespace rt {

// A number without a text (outside 1 to 15) is reported by number alone.
void report() {
    text("\a\r\nRUN-TIME ERROR ");
    dseg.nowdev = devlines;
    intout(dseg.errnum);
    if (const char *t = errortext(dseg.errnum)) text(t);
    crlf();
}

}  // namespace rt
