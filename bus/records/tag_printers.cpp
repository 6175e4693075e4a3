/*
 * Turns access decisions, check statuses, tag bytes and data snapshots into text. Decisions and
 * statuses are looked up in tables by their number, after a range check. Tag bytes go through
 * writeTagByte, which leaves the stream in hexadecimal, so its callers set up a StreamFormatGuard
 * first.
 */
#include "bus/records/tag_printers.h"

#include <iomanip>
#include <ostream>

#include "bus/records/metadata_view.h"
#include "bus/records/printers.h"
#include "bus/records/tag_store.h"
#include "runtime/text/print_hex.h"

namespace qfx {

namespace {

// Indexed by the accessMode value, so the order must follow the enum.
constexpr const char* kAccessDecisionNames[] = {"DO_DATA_ACCESS", "DO_DOWNSTREAM_BUS_ACCESS",
                                                "ABORT_DATA_ACCESS"};
constexpr const char* kTagCheckStatusNames[] = {"UNUSED", "SUCCESS", "FAILURE"};

void writeTagByte(std::ostream& os, uint8_t tag) {
    os << std::hex << std::noshowbase << std::nouppercase << (tag & TAG_VALUE_MASK)
       << ((tag & TAG_D_FLAG) != 0 ? "-D" : "-C");
}

// Calls visit(address) for first to last; nothing for an empty range.
template <typename Visit>
void forEachSnapshotAddress(const DataWithTags& snapshot, Visit visit) {
    if (snapshot.first > snapshot.last) return;
    // The end test sits inside the loop because a range may end at the highest address, where `a
    // <= last` would hold forever.
    for (uint64_t a = snapshot.first;; ++a) {
        visit(a);
        if (a == snapshot.last) return;
    }
}

}  // namespace

std::ostream& printAccessDecision(std::ostream& os, accessMode decision) {
    if (decision < std::size(kAccessDecisionNames)) os << kAccessDecisionNames[decision];
    return os;
}

std::ostream& printTagCheckStatus(std::ostream& os, int32_t status) {
    // The status is signed, so negative values are ruled out before it serves as an index.
    const bool known = status >= 0 && static_cast<std::size_t>(status) < std::size(kTagCheckStatusNames);
    return os << (known ? kTagCheckStatusNames[status] : "ERROR");
}

std::ostream& printTagByte(std::ostream& os, uint8_t tag) {
    const StreamFormatGuard guard(os);
    writeTagByte(os, tag);
    return os;
}

std::ostream& operator<<(std::ostream& os, const DataWithTags& snapshot) {
    const StreamFormatGuard guard(os);
    os << "begin address: ";
    glr::printHex64(os, snapshot.first);
    os << "\n(data:0x";
    if (snapshot.data == nullptr) {
        os << "null";
    } else {
        os << std::hex << std::noshowbase << std::nouppercase << std::setfill('0');
        forEachSnapshotAddress(snapshot, [&](uint64_t a) {
            // The conversion to unsigned prints a number instead of a character. The width is set
            // again for each byte because an insertion resets it.
            os << ' ' << std::setw(2) << unsigned{snapshot.data[a - snapshot.first]};
        });
    }
    if (snapshot.tags != nullptr) {
        os << ",\nmetadata:0x";
        forEachSnapshotAddress(snapshot, [&](uint64_t a) {
            os << ' ';
            // One tag is printed per byte address, so bytes of the same granule repeat it. With
            // first 0x18, address 0x1F uses tags[0] and 0x20 uses tags[1].
            writeTagByte(os, snapshot.tags[granuleOf(a) - granuleOf(snapshot.first)]);
        });
    }
    return os << ')';
}

}  // namespace qfx
