/*
 * Builds the scan code table from the keys listed in vis_keys.def, which a macro expands into
 * pairs of SDL scan code and key code.
 */
#include "hostio/vis/key_table.h"

#include "hostio/vis/visualisation.h"

#include <SDL2/SDL_scancode.h>

namespace {

struct VisKeyEntry {
    SDL_Scancode scanCode;
    VisKeyCode code;
};

constexpr VisKeyEntry kVisKeys[] = {
#define VIS_KEY(name) {SDL_SCANCODE_##name, VIS_KEY_##name},
#include "hostio/vis/vis_keys.def"
#undef VIS_KEY
};

}  // namespace

std::array<int32_t, kKeyTableSize> buildKeyTable() {
    std::array<int32_t, kKeyTableSize> table{};
    // The index is not checked, so a listed scan code must lie below kKeyTableSize.
    for (const VisKeyEntry& key : kVisKeys) table[key.scanCode] = key.code;
    return table;
}
