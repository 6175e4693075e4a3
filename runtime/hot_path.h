// ZRK_HOT marks a function that runs for every unit of work on a path users
// wait on (a DMA channel's unit and its bus accesses): GCC places it in
// .text.hot, which the linkers gather into one run of the program's code, so
// that the path's lines share the instruction cache's sets evenly instead of
// falling, wherever the rest of the code puts them, several to a set.
#pragma once

#define ZRK_HOT __attribute__((hot))
