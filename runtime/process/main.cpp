// The process entry. It lives alone in its object file, so a program linking
// libpirt.a gets it from the archive while a test that has its own main
// does not. In a web page the end value leaves through exit: main has
// unwound at the program's first wait and returns to nobody, while exit
// still reaches the page. Everywhere else it is main's return, as ever
// (the sanitizer's build, ended by exit inside main with /proc hidden,
// crashed where the return does not).
#include <stdlib.h>

#include "process.h"

int main(int argc, char **argv) {
    int status = rt::pirtmain(argc, argv, progrm);
#if defined(__EMSCRIPTEN__)
    exit(status);
#endif
    return status;
}
