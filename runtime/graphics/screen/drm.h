// The kernel's display interface (DRM/KMS): its own headers, where the
// system has them as the kernel installs them, else as libdrm's development
// package installs the same files (Debian's native compilers). Only the
// structures and request numbers are used: the runtime links no library for
// the display.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__linux__)
// The kernel's headers as installed for 32-bit Linux (cmake/web.cmake), read
// as on Linux: their other branch is a BSD's.
#define __linux__ 1
#include <drm/drm.h>
#include <drm/drm_fourcc.h>
#include <drm/drm_mode.h>
#undef __linux__
#elif __has_include(<drm/drm_mode.h>)
#include <drm/drm.h>
#include <drm/drm_fourcc.h>
#include <drm/drm_mode.h>
#else
#include <libdrm/drm.h>
#include <libdrm/drm_fourcc.h>
#include <libdrm/drm_mode.h>
#endif
