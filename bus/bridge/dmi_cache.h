// The bus bridge's cache of direct-memory ranges that its device granted:
// containers of read and write ranges, chosen by the access's attributes,
// each range map with a cursor that keeps a run of accesses in one range at
// one comparison. Single-threaded: used on the simulation thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "bus/records/transaction_attributes.h"

namespace qfx {

// [start, end] (inclusive) of host memory at `pointer`, with its latency per byte.
struct DMIRange {
    uint8_t* pointer = nullptr;
    uint64_t start = 1;
    uint64_t end = 0;
    uint64_t latency = 0;

    bool contains(uint64_t first, uint64_t last) const { return start <= first && last <= end; }
};

class DMIRangeMap {
public:
    // The range that holds [first, last], or null. The cursor's range is
    // tried first (`viaCursor` tells when it answered); otherwise the range
    // with the greatest start not above `first` becomes the cursor.
    const DMIRange* find(uint64_t first, uint64_t last, bool& viaCursor) {
        viaCursor = cursor_ != nullptr && cursor_->contains(first, last);
        return viaCursor ? cursor_ : findFromMap(first, last);
    }
    // Adds `range` unless one with the same start is present.
    void insert(const DMIRange& range) { ranges_.emplace(range.start, range); }
    // Removes the ranges that start within [start, end] and the one that
    // begins below start and reaches into [start, end - 1]; an end of all
    // ones removes every range.
    void remove(uint64_t start, uint64_t end);
    std::size_t size() const { return ranges_.size(); }
    const std::map<uint64_t, DMIRange>& ranges() const { return ranges_; }

private:
    const DMIRange* findFromMap(uint64_t first, uint64_t last);

    std::map<uint64_t, DMIRange> ranges_;
    const DMIRange* cursor_ = nullptr;  // nodes of a map keep their address
};

struct DMIContainer {
    explicit DMIContainer(std::string containerName) : name(std::move(containerName)) {}

    std::string name;
    DMIRangeMap read;
    DMIRangeMap write;
};

class DMICache_ST {
public:
    // Type 2 ("FullAttr") keeps one container per attribute record, type 1
    // two: "0x800" for non-secure accesses (flag bit 11) and "0x0".
    DMICache_ST(const std::string& label, const std::string& containerType, const std::string& dumpFileName);

    uint32_t containerType() const { return fullAttributes_ ? 2 : 1; }
    DMIContainer& containerFor(const TransactionAttributes& attributes) {
        if (!fullAttributes_) return attributes.has(attr::SECURITY_BIT0) ? nonSecure_ : other_;
        return attributeContainer(attributes);
    }
    // Every container in dump order.
    template <typename Visit>
    void forEachContainer(Visit&& visit) {
        if (!fullAttributes_) {
            visit(nonSecure_);
            visit(other_);
            return;
        }
        for (auto& entry : byAttributes_) visit(*entry.second);
    }
    // Read (or write) ranges over every container.
    std::size_t totalRanges(bool read);

    // The dump to the output that the dump file name selects: "stdout",
    // "stderr", none for "" and "null", else "<name>-<label>.<local time>.log".
    void dump();
    void dumpTo(std::ostream& os);

    const std::string& label() const { return label_; }

private:
    DMIContainer& attributeContainer(const TransactionAttributes& attributes);

    std::string label_;
    std::string dumpFileName_;
    bool fullAttributes_;
    DMIContainer nonSecure_{"0x800"};
    DMIContainer other_{"0x0"};
    std::map<TransactionAttributes, std::unique_ptr<DMIContainer>> byAttributes_;
};

}  // namespace qfx
