// The video modes by number. The simulated framebuffer offers the same
// geometries, so both read them from here.
#pragma once

#include <stdint.h>

namespace rt {

// number, width, height, depth. The first entry with the number asked for is
// taken, and -1, the last, stands for every other number. Mode 3 takes the
// start-up geometry instead of its own.
struct videomode {
    int32_t number, width, height, depth;
};
inline constexpr videomode svtbl[42] = {
    {0, 320, 200, 0},       {1, 320, 200, 0},       {2, 1280, 720, 16},     {3, 1280, 720, 16},
    {4, 320, 200, 0},       {5, 320, 200, 0},       {6, 640, 200, 0},       {7, 1280, 720, 0},
    {13, 320, 200, 0},      {14, 640, 200, 0},      {15, 640, 350, 0},      {16, 640, 350, 0},
    {17, 640, 480, 0},      {18, 640, 480, 0},      {19, 320, 200, 8},      {106, 800, 600, 0},
    {256, 640, 400, 8},     {257, 640, 480, 8},     {258, 800, 600, 0},     {259, 800, 600, 8},
    {260, 1024, 768, 0},    {261, 1024, 768, 8},    {262, 1280, 1024, 0},   {263, 1280, 1024, 8},
    {269, 320, 200, 16},    {270, 320, 200, 16},    {271, 320, 200, 24},    {272, 640, 480, 16},
    {273, 640, 480, 16},    {274, 640, 480, 24},    {275, 800, 600, 16},    {276, 800, 600, 16},
    {277, 800, 600, 24},    {278, 1024, 768, 16},   {279, 1024, 768, 16},   {280, 1024, 768, 24},
    {281, 1280, 1024, 16},  {282, 1280, 1024, 16},  {283, 1280, 1024, 24},  {548, 848, 480, 16},
    {549, 848, 480, 24},    {-1, 640, 480, 8},
};
static_assert(svtbl[41].number == -1);

}  // namespace rt
