#include "bus/records/printers.h"

#include <iomanip>
#include <ostream>

namespace qfx {

std::ostream& printAddress(std::ostream& os, uint64_t value) {
    const StreamFormatGuard guard(os);
    return os << std::hex << std::noshowbase << std::nouppercase << std::setfill('0') << std::setw(16)
              << value;
}

std::ostream& printBinaryDigits(std::ostream& os, uint64_t value, unsigned bits) {
    for (unsigned bit = bits; bit-- > 0;) {
        os << (((value >> bit) & 1u) != 0 ? '1' : '0');
        if (bit != 0 && bit % 8 == 0) os << '_';
    }
    return os;
}

}  // namespace qfx
