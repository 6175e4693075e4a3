/*
 * Holds the cached host memory ranges by start address, grouped in containers by transaction
 * attributes, and writes them out as comma-separated text. Lookups go through a cursor on the
 * range used last, which removal must reset. Counting and dumping both walk the containers through
 * forEachContainer.
 */
#include "bus/bridge/dmi_cache.h"

#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

namespace qfx {

// The candidate is the last range starting at or below first: with starts 0x1000 and 0x3000,
// address 0x2000 picks 0x1000. It must also contain last, yet the cursor moves to it even on a
// miss.
const DMIRange* DMIRangeMap::findFromMap(uint64_t first, uint64_t last) {
    auto it = ranges_.upper_bound(first);
    if (it == ranges_.begin()) return nullptr;
    cursor_ = &(--it)->second;
    return cursor_->contains(first, last) ? cursor_ : nullptr;
}

void DMIRangeMap::remove(uint64_t start, uint64_t end) {
    // The cursor points into a map entry that may be erased below, so it is cleared before
    // anything else.
    cursor_ = nullptr;
    if (end == ~uint64_t{0}) {
        ranges_.clear();
        return;
    }
    if (start > end) return;
    // Ranges are removed whole, not trimmed. Removing 0x1800 to 0x2FFF drops both 0x1000 to
    // 0x1FFF, found by the step back, and 0x2000 to 0x4FFF.
    auto first = ranges_.lower_bound(start);
    if (first != ranges_.begin() && start < end) {
        auto below = std::prev(first);
        if (below->second.end >= start) first = below;
    }
    ranges_.erase(first, ranges_.upper_bound(end));
}

DMICache_ST::DMICache_ST(const std::string& label, const std::string& containerType,
                         const std::string& dumpFileName)
    : label_(label), dumpFileName_(dumpFileName), fullAttributes_(containerType == "FullAttr") {}

DMIContainer& DMICache_ST::attributeContainer(const TransactionAttributes& attributes) {
    // Containers are created on first use; the flags in hexadecimal become the name shown in the
    // dump.
    std::unique_ptr<DMIContainer>& slot = byAttributes_[attributes];
    if (!slot) {
        std::ostringstream name;
        name << "0x" << std::hex << attributes.flags;
        slot = std::make_unique<DMIContainer>(name.str());
    }
    return *slot;
}

std::size_t DMICache_ST::totalRanges(bool read) {
    std::size_t total = 0;
    forEachContainer([&](DMIContainer& c) { total += read ? c.read.size() : c.write.size(); });
    return total;
}

void DMICache_ST::dump() {
    if (dumpFileName_ == "stdout") return dumpTo(std::cout);
    if (dumpFileName_ == "stderr") return dumpTo(std::cerr);
    if (dumpFileName_.empty() || dumpFileName_ == "null") return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y-%m-%d-%H-%M-%S", &local);
    // The stamp resolves to seconds, so a second dump within the same second replaces the first.
    std::ofstream file(dumpFileName_ + "-" + label_ + "." + stamp + ".log", std::ios::out | std::ios::trunc);
    if (file.is_open()) dumpTo(file);
}

void DMICache_ST::dumpTo(std::ostream& os) {
    os << "Range start, Range end incl, Pointer, Latency"
       << ", R/W, Attributes"
       << "\n";
    forEachContainer([&os](DMIContainer& container) {
        auto lines = [&](const DMIRangeMap& map, const char* kind) {
            for (const auto& entry : map.ranges()) {
                const DMIRange& r = entry.second;
                os << "0x" << std::hex << r.start << ",0x" << r.end << std::dec << ","
                   << static_cast<const void*>(r.pointer) << "," << r.latency << "," << kind << ","
                   << container.name << "\n";
                // Flushing each line keeps what was already written if the program stops during
                // the dump.
                os.flush();
            }
        };
        lines(container.read, "r");
        lines(container.write, "w");
    });
}

}  // namespace qfx
