// One heap for every thread of the process. The C library's allocator gives
// each thread that allocates an arena of its own, and never gives back the
// free top of a thread's arena, not even on malloc_trim: only a free that
// merges 64 KiB or more and leaves that top past the trim threshold shrinks
// it, and the build's heap reserve (huge_page_heap.h) raises that threshold
// to 64 MiB. What a thread frees in small pieces, such as a burst of a
// debugger's messages read on the debug server's thread, could then stay
// resident for the rest of the run. In the one heap, the trims the program
// makes give back what any thread freed.
#pragma once

// Before the process starts a second thread that allocates: the arenas of
// threads that have allocated stay in use. Only the number of arenas is
// set, so the allocator's thresholds still follow its own rules; a number
// the user set in `environment` (MALLOC_ARENA_MAX, or glibc.malloc.arena_max
// in GLIBC_TUNABLES) stands. The environment is passed in: before the
// program's constructors run, the C library may not have set up its own.
void shareOneHeapArena(const char* const* environment);
