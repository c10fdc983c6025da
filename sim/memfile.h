// Memory files: a descriptor with bytes behind it that the simulated devices
// keep (the screen's memory, the display card's buffers, the printer's
// paper). On Linux each is a memfd, and every mapping of it is a shared
// mapping of the same pages (a viewer in another process maps the screen's
// too). Where the system has neither memfd nor shared mappings of files
// (WebAssembly: a mapping there is a copy), a file of its own stands for it
// and its bytes are one block of memory, which every mapping of it is.
#pragma once

#include <stdint.h>
#include <sys/types.h>

namespace memfile {

int make(const char *name);  // -1 with errno on failure
// At least `bytes` long; false where it cannot be.
bool grow(int fd, uint64_t bytes);
uint64_t size(int fd);
// len bytes from offset, writable, shared with every other mapping of it;
// MAP_FAILED on failure.
void *map(int fd, uint64_t len, uint64_t offset);
void unmap(void *p, uint64_t len);
// Another descriptor of the same memory file (every open of a device is one).
int another(int fd);
// Where mappings are the block itself: fd is a memory file (any descriptor
// of it), and p lies in one. Both false on Linux, whose mappings are the
// system's.
bool isblock(int fd);
bool inblock(const void *p);

}  // namespace memfile
