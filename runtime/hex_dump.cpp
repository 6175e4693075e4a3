/*
 * Formats bytes as hex text in one pass, choosing each byte's index from either end.
 */
#include "runtime/hex_dump.h"

#include <iomanip>

std::ostream& dumpHexBytes(std::ostream& out, const uint8_t* bytes, size_t count, const char* indent,
                           bool reverse, bool endLine) {
    const char fill = out.fill();
    const std::streamsize width = out.width();
    const std::ios::fmtflags flags = out.flags();
    out << std::hex << std::nouppercase << std::setfill('0');
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = reverse ? bytes[count - 1 - i] : bytes[i];
        // The width lasts for one insertion, so each byte sets it again; the cast prints a number,
        // not a character.
        out << ' ' << std::setw(2) << static_cast<unsigned>(byte);
        if ((i + 1) % 16 == 0 && i + 1 != count) out << '\n' << (indent ? indent : "");
    }
    if (endLine) out << std::endl;
    out.fill(fill);
    out.width(width);
    out.flags(flags);
    return out;
}
