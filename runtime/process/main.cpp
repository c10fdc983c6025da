// The process entry. It lives alone in its object file, so a program linking
// libpirt.a gets it from the archive while a test that has its own main
// does not.
#include "process.h"

int main(int argc, char **argv) { return rt::pirtmain(argc, argv, progrm); }
