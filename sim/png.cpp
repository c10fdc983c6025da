// The PNG reader and writer of the simulated platform (png.h).
#include "png.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define STB_IMAGE_STATIC  // its own copy: a test program may hold another
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
// Larger than any screen the platform simulates: a picture past it is
// refused before stb allocates for it.
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

struct sink {
    FILE *f;
    int err;  // the first write's failure
};

void put(void *context, void *data, int n) {
    sink &s = *static_cast<sink *>(context);
    if (s.err == 0 && fwrite(data, 1, static_cast<size_t>(n), s.f) != static_cast<size_t>(n)) s.err = errno ? errno : EIO;
}

// The mode a new file gets, 0666 less the umask, as fopen makes it
// (mkstemp makes its files private).
mode_t newfilemode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Where the picture goes: the file a symbolic link names, made there if it
// is not yet (a loop of links, or a link to another link that leads
// nowhere, is refused), else the path itself.
bool target(const char *path, char (&out)[PATH_MAX], const char **why) {
    struct stat sb;
    if (strlen(path) >= sizeof out) {
        *why = strerror(ENAMETOOLONG);
        return false;
    }
    strcpy(out, path);
    if (lstat(path, &sb) != 0 || !S_ISLNK(sb.st_mode) || realpath(path, out) != nullptr) return true;
    char to[PATH_MAX];
    ssize_t n = errno == ENOENT ? readlink(path, to, sizeof to - 1) : -1;
    if (n <= 0) {
        *why = strerror(errno);
        return false;
    }
    to[n] = 0;
    const char *slash = strrchr(path, '/');
    int folder = to[0] == '/' || slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
    if (snprintf(out, sizeof out, "%.*s%s", folder, path, to) >= static_cast<int>(sizeof out) ||
        (lstat(out, &sb) == 0 && S_ISLNK(sb.st_mode))) {
        *why = strerror(ELOOP);
        return false;
    }
    return true;
}

}  // namespace

namespace png {

bool write(const char *path, int width, int height, const uint8_t *rgb, const char **why) {
    char to[PATH_MAX], temp[PATH_MAX + 16];
    if (!target(path, to, why)) return false;
    struct stat sb;
    if (stat(to, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        *why = "a folder is there";
        return false;
    }
    snprintf(temp, sizeof temp, "%s.XXXXXX", to);
    int fd = mkstemp(temp);
    if (fd < 0) {
        *why = strerror(errno);
        return false;
    }
    fchmod(fd, newfilemode());
    sink s = {fdopen(fd, "wb"), 0};
    if (s.f == nullptr) {
        *why = strerror(errno);
        close(fd);
        unlink(temp);
        return false;
    }
    errno = 0;
    bool made = stbi_write_png_to_func(put, &s, width, height, 3, rgb, width * 3) != 0;
    if (s.err == 0 && fflush(s.f) != 0) s.err = errno;
    if (fclose(s.f) != 0 && s.err == 0) s.err = errno;
    if (s.err == 0 && !made) s.err = ENOMEM;
    if (s.err == 0 && rename(temp, to) != 0) s.err = errno;
    if (s.err != 0) {
        unlink(temp);
        *why = strerror(s.err);
        return false;
    }
    return true;
}

bool size(const char *path, int &width, int &height, const char **why) {
    int channels = 0;
    if (stbi_info(path, &width, &height, &channels)) return true;
    *why = stbi_failure_reason();
    return false;
}

uint8_t *read(const char *path, size_t most, int &width, int &height, const char **why) {
    if (!size(path, width, height, why)) return nullptr;
    if (size_t(width) * size_t(height) > most) {
        *why = "larger than any picture it is compared with";
        return nullptr;
    }
    int channels = 0;
    uint8_t *pixels = stbi_load(path, &width, &height, &channels, 3);
    if (pixels == nullptr) *why = stbi_failure_reason();
    return pixels;
}

}  // namespace png
