/*
 * Prints a snoop request as one line: address range, operation name, then the response bits as
 * words. The attribute bits are stripped from both ends of the range, and the non-secure one
 * becomes a prefix.
 */
#include "bus/dvm/snoop_request.h"

#include <iomanip>
#include <ostream>

#include "bus/dvm/coherency_operation.h"

namespace ACE {
namespace {

// 16 lower-case hex digits without "0x"; the stream's format is kept.
void writeSnoopAddress(std::ostream& os, uint64_t address) {
    const std::ios_base::fmtflags flags = os.flags();
    const char fill = os.fill();
    os << std::hex << std::nouppercase << std::setfill('0') << std::setw(16) << address;
    os.flags(flags);
    os.fill(fill);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const SnoopRequest& request) {
    if (request.operation == NoOperation) return os << "<NoOperation>";
    // Taken from the first address alone and used for both ends; the leading blank in " s-" gives
    // both prefixes the same width.
    const char* prefix = (request.first & kSnoopNonSecureBit) ? "ns-" : " s-";
    uint64_t first = request.first & ~kSnoopAttributeBits;
    uint64_t last = request.last & ~kSnoopAttributeBits;
    // Compared after masking, so attribute bits cannot affect the order. Each empty range is
    // printed alike, as 1 to 0.
    if (first > last) {
        first = 1;
        last = 0;
    }
    os << "[ " << prefix;
    writeSnoopAddress(os, first);
    os << ", " << prefix;
    writeSnoopAddress(os, last);
    const uint8_t bits = request.response;
    os << "]-" << coherencyOperationName(request.operation) << '-'
       << ((bits & SNOOP_PASS_DIRTY) ? "PassDirty" : "PassClean")
       << ((bits & SNOOP_IS_SHARED) ? "-Shared" : "-Unique");
    if (bits & SNOOP_DATA_TRANSFER) os << "-DataTransfer";
    if (bits & SNOOP_WAS_UNIQUE) os << "-WasUnique";
    if (bits & SNOOP_ERROR) os << "-Error";
    return os;
}

}  // namespace ACE
