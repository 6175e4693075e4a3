#include "bus/dvm/snoop_request.h"

#include <ostream>

#include "bus/dvm/coherency_operation.h"
#include "bus/records/printers.h"

namespace ACE {

std::ostream& operator<<(std::ostream& os, const SnoopRequest& request) {
    if (request.operation == NoOperation) return os << "<NoOperation>";
    const char* prefix = (request.first & kSnoopNonSecureBit) ? "ns-" : " s-";
    uint64_t first = request.first & ~kSnoopAttributeBits;
    uint64_t last = request.last & ~kSnoopAttributeBits;
    if (first > last) {
        first = 1;
        last = 0;
    }
    os << "[ " << prefix;
    qfx::printAddress(os, first);
    os << ", " << prefix;
    qfx::printAddress(os, last);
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
