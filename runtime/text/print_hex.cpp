/*
 * Prints a 64-bit value as zero-padded hexadecimal, then restores the stream's formatting.
 */
#include "runtime/text/print_hex.h"

#include <iomanip>

namespace glr {

std::ostream& printHex64(std::ostream& os, uint64_t value) {
    const std::ios_base::fmtflags flags = os.flags();
    const char fill = os.fill();
    // A pending width would otherwise pad the "0x" prefix.
    const std::streamsize width = os.width(0);
    os << "0x";
    os.flags(std::ios_base::hex | std::ios_base::right);
    os << std::setfill('0') << std::setw(16) << value;
    os.flags(flags);
    os.fill(fill);
    os.width(width);
    return os;
}

}  // namespace glr
