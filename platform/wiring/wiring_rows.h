// A composite's wiring as rows of data: each row, numbered in the order of
// the connection sequence, is a link (From end bound, as the master side, to
// the To end) or an address window declared on one of its bus decoders and
// bound to the To end. A loop row runs its elements one after the other.
// The connection steps name runs of consecutive rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The element of an end that is no array element.
inline constexpr int32_t kWholePort = -1;

// One end of a row: a port of the composite itself (a member, never looked
// up) or a child's published port.
struct WiringEnd {
    // Null for a port of the composite itself.
    const char* instance;
    // The published name (of the array for an element).
    const char* port;
    // For a port of the composite: its row in the composite's port table.
    uint32_t ownPort;
    // kWholePort, or the element; for a looped end the element of the first
    // run, advancing by one per run.
    int32_t element;
    bool looped;

    constexpr bool isOwn() const { return instance == nullptr; }
    // The element that run `run` of the row binds.
    constexpr int32_t elementAt(uint32_t run) const {
        return looped ? element + static_cast<int32_t>(run) : element;
    }
};

struct WiringWindow {
    // Null for a link row.
    const char* decoder;
    uint64_t low;
    uint64_t high;
    uint64_t targetLow;
    uint64_t targetHigh;
};

struct WiringRow {
    uint32_t number;
    // How many times the row runs: the elements of a loop, else 1.
    uint32_t runs;
    // Not used by a window row.
    WiringEnd from;
    WiringEnd to;
    WiringWindow window;

    constexpr bool isWindow() const { return window.decoder != nullptr; }
};

// A connection step: rows `firstRow` to `lastRow` inclusive.
struct WiringStep {
    uint32_t number;
    uint32_t firstRow;
    uint32_t lastRow;
};

// A composite's rows, numbered 1, 2, ... in array order, and its steps in
// ascending order.
struct WiringTable {
    const WiringRow* rows;
    size_t rowCount;
    const WiringStep* steps;
    size_t stepCount;
};

constexpr WiringEnd childEnd(const char* instance, const char* port) {
    return {instance, port, 0, kWholePort, false};
}
constexpr WiringEnd childElement(const char* instance, const char* port, int32_t element) {
    return {instance, port, 0, element, false};
}
// The element of each run, from `first` on.
constexpr WiringEnd childEach(const char* instance, const char* port, int32_t first = 0) {
    return {instance, port, 0, first, true};
}
constexpr WiringEnd ownEnd(uint32_t row, const char* port) {
    return {nullptr, port, row, kWholePort, false};
}
constexpr WiringEnd ownElement(uint32_t row, const char* port, int32_t element) {
    return {nullptr, port, row, element, false};
}
constexpr WiringEnd ownEach(uint32_t row, const char* port, int32_t first = 0) {
    return {nullptr, port, row, first, true};
}

constexpr WiringRow linkRow(uint32_t number, const WiringEnd& from, const WiringEnd& to) {
    return {number, 1, from, to, {nullptr, 0, 0, 0, 0}};
}
constexpr WiringRow loopRow(uint32_t number, uint32_t runs, const WiringEnd& from, const WiringEnd& to) {
    return {number, runs, from, to, {nullptr, 0, 0, 0, 0}};
}
constexpr WiringRow windowRow(uint32_t number, const char* decoder, uint64_t low, uint64_t high,
                              uint64_t targetLow, uint64_t targetHigh, const WiringEnd& to) {
    return {number, 1, {}, to, {decoder, low, high, targetLow, targetHigh}};
}

// True when the rows are numbered 1, 2, ... in array order.
template <size_t N>
constexpr bool numberedInOrder(const WiringRow (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].number != i + 1) return false;
    }
    return true;
}

// The steps of the usual grouping: step 1 runs rows 1 to 11, each further
// step n the ten rows 10·n − 8 to 10·n + 1, the last step up to `rowCount`.
template <size_t StepCount>
struct TenRowSteps {
    WiringStep steps[StepCount];
};

template <size_t StepCount>
constexpr TenRowSteps<StepCount> tenRowSteps(uint32_t rowCount) {
    TenRowSteps<StepCount> result{};
    for (uint32_t n = 1; n <= StepCount; ++n) {
        const uint32_t first = n == 1 ? 1 : 10 * n - 8;
        const uint32_t last = 10 * n + 1;
        result.steps[n - 1] = {n, first, last < rowCount ? last : rowCount};
    }
    return result;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
