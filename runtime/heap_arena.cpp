#include "runtime/heap_arena.h"

#include <malloc.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace {

// Whether `value` starts with a number of arenas the C library takes: a
// positive number, read as it reads it (decimal, or 0x hexadecimal, or 0
// octal) up to the first character that is none of it.
bool takenAsArenas(const char* value) {
    if (std::isdigit(static_cast<unsigned char>(*value)) == 0) return false;
    return std::strtoul(value, nullptr, 0) > 0;
}

// The user's own choice of the number of arenas, which stands:
// MALLOC_ARENA_MAX, or glibc.malloc.arena_max among the tunables, with a
// value the C library takes (it ignores any other).
bool arenasChosenByTheUser(const char* const* environment) {
    constexpr std::string_view kVariable = "MALLOC_ARENA_MAX=";
    constexpr std::string_view kTunables = "GLIBC_TUNABLES=";
    constexpr std::string_view kTunable = "glibc.malloc.arena_max=";
    for (; environment != nullptr && *environment != nullptr; ++environment) {
        const std::string_view variable = *environment;
        if (variable.substr(0, kVariable.size()) == kVariable) {
            if (takenAsArenas(*environment + kVariable.size())) return true;
            continue;
        }
        if (variable.substr(0, kTunables.size()) != kTunables) continue;
        // Tunables are name=value pairs separated by colons.
        for (size_t at = kTunables.size(); at < variable.size();) {
            if (variable.substr(at, kTunable.size()) == kTunable &&
                takenAsArenas(*environment + at + kTunable.size()))
                return true;
            const size_t colon = variable.find(':', at);
            at = colon == std::string_view::npos ? variable.size() : colon + 1;
        }
    }
    return false;
}

}  // namespace

void shareOneHeapArena(const char* const* environment) {
    if (arenasChosenByTheUser(environment)) return;
    // Refused, the arenas stay as they were: memory is only kept longer.
    mallopt(M_ARENA_MAX, 1);
}
