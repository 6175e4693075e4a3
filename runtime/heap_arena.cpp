#include "runtime/heap_arena.h"

#include <malloc.h>

#include <cstring>
#include <string_view>

namespace {

// The user's own choice of the number of arenas, which stands.
bool arenasChosenByTheUser(const char* const* environment) {
    for (; environment != nullptr && *environment != nullptr; ++environment) {
        const std::string_view variable = *environment;
        if (variable.rfind("MALLOC_ARENA_MAX=", 0) == 0) return true;
        if (variable.rfind("GLIBC_TUNABLES=", 0) == 0 &&
            variable.find("glibc.malloc.arena_max=") != std::string_view::npos)
            return true;
    }
    return false;
}

}  // namespace

void shareOneHeapArena(const char* const* environment) {
    if (arenasChosenByTheUser(environment)) return;
    // Refused, the arenas stay as they were: memory is only kept longer.
    mallopt(M_ARENA_MAX, 1);
}
