// The command line back to the console, in C++: gathered first, then
// written, so the program uses the C++ library as well as the runtime.
#include <pirt.h>

#include <string>

extern "C" int32_t progrm() {
    std::string line;
    for (int32_t c = intr7(8); c != 26; c = intr7(8)) line += static_cast<char>(c == 13 ? 10 : c);
    for (char c : line) intr8(0, static_cast<unsigned char>(c));
    *reinterpret_cast<int32_t *>(heaplo) = 0;
    return 0;
}
