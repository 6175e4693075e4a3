/*
 * Writes numbers as fixed-width hexadecimal or grouped binary text, restoring the fill and flags
 * that the hexadecimal form changes.
 */
#include "bus/records/printers.h"

#include <iomanip>
#include <ostream>

namespace qfx {

std::ostream& printAddress(std::ostream& os, uint64_t value) {
    const char oldFill = os.fill('0');
    const std::ios_base::fmtflags oldFlags = os.flags();
    os << std::hex << std::noshowbase << std::setw(16) << value;
    os.flags(oldFlags);
    os.fill(oldFill);
    return os;
}

std::ostream& printBinaryDigits(std::ostream& os, uint64_t value, unsigned bits) {
    // The test precedes the decrement, so bit 0 is still printed: 0x201 with 10 bits gives
    // 10_00000001.
    for (unsigned bit = bits; bit-- > 0;) {
        os << (((value >> bit) & 1u) != 0 ? '1' : '0');
        if (bit != 0 && bit % 8 == 0) os << '_';
    }
    return os;
}

}  // namespace qfx
