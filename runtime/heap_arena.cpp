#include "runtime/heap_arena.h"

#include <malloc.h>

void shareOneHeapArena() {
    // Refused, the arenas stay as they were: memory is only kept longer.
    mallopt(M_ARENA_MAX, 1);
}
