// Pictures as PNG files, the simulated platform's one reader and writer
// (stb's): the screenshots, the session's shots and their comparison with
// the approved pictures.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace png {

// 8-bit RGB rows written to path so that nothing half-written is ever left
// there: into a new file beside it, every write and the close checked, then
// renamed into place (through a symbolic link, to where it points). False,
// with why (the system's word, or a sentence), when it could not be written.
bool write(const char *path, int width, int height, const uint8_t *rgb, const char **why);

// The size a PNG file's header declares; false, with why, when it is no PNG.
bool size(const char *path, int &width, int &height, const char **why);

// A PNG file as 8-bit RGB rows (freed with free()), or null with why; one
// declaring more than `most` pixels is refused before it is decoded.
uint8_t *read(const char *path, size_t most, int &width, int &height, const char **why);

}  // namespace png
