/*
 * Decides from rule, direction, address and width whether a register access is accepted, without
 * looking at any device state.
 */
#include "peripherals/common/access_rules.h"

namespace loom::periph {

namespace {

bool isWordAt(uint64_t address, uint32_t width) {
    return width == 4 && address % 4 == 0;
}

}  // namespace

bool acceptsAccess(AccessRule rule, AccessKind kind, uint64_t address, uint32_t width) {
    switch (rule) {
        case AccessRule::WordRegister:
            if (kind == AccessKind::Write) return isWordAt(address, width);
            // The width test comes first, so a width of 0 is refused before the modulo could
            // divide by it.
            return (width == 1 || width == 2 || width == 4) && address % width == 0;
        case AccessRule::ExactlyFour:
            return isWordAt(address, width);
        case AccessRule::WordLanes:
            if (width != 1 && width != 2 && width != 4) return false;
            // At address 6 a one-byte read passes (6 % 1 is 0), but a one-byte write fails (6 % 4
            // is 2).
            return address % (kind == AccessKind::Write ? 4 : width) == 0;
    }
    return false;
}

}  // namespace loom::periph
