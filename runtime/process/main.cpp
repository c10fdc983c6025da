// The process entry. It lives alone in its object file, so a program linking
// libpirt.a gets it from the archive while a test that has its own main
// does not. The end value leaves through exit, as a return from main does:
// in a web page main has unwound at its first wait and returns to nobody,
// while exit still reaches the page.
#include <stdlib.h>

#include "process.h"

int main(int argc, char **argv) { exit(rt::pirtmain(argc, argv, progrm)); }
