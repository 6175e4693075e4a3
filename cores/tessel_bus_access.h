// The core's accesses through its bus master port: the vector fetch (an
// ordinary privileged secure data read of one word) and the debug accesses
// of its two memory views.
//
// A debug access moves elements of one width. Each element is a transaction
// of its own: a naturally aligned element of 1, 2, 4 or 8 bytes is one beat
// of that size; any other element (not naturally aligned, or of a width the
// bus does not carry) goes as single-byte transactions, and fails with its
// first byte that fails. So every element reaches the device as a guest's
// access of the same width would, never crosses a 4 KiB page unless it goes
// as bytes, and a failure names exactly the elements it hit.
//
// The first element of each page asks for direct access: where the bus
// grants host memory (plain RAM), the access's further elements inside the
// granted range are copied to or from it, as the bus allows for memory that
// takes every access whole. Where an element of a write fails at an end
// point that fails every such access alike and does nothing else (where
// nothing is mapped, or at a device that offers no debug access), the
// write's further elements inside the range that end point serves in the
// element's page are failed alike without being sent. So a write over a hole
// or such a device costs a transaction per page, not per element.
#pragma once

#include "bus/channel/direct_access.h"
#include "bus/master/qfxbusmaster.h"
#include "bus/records/tx_result.h"

#include <cstdint>
#include <vector>

namespace velk {

// The memory views of a debugger, by memory-space id.
enum class TesselView : uint32_t { secure = 0, nonSecure = 1 };

struct TesselViewRow {
    TesselView view;
    const char* name;
    const char* description;
};

// The views in the order of their ids, as every debug interface names them.
inline constexpr TesselViewRow kTesselViews[] = {
    {TesselView::secure, "Secure", "Secure view of memory"},
    {TesselView::nonSecure, "Non-secure", "Non-secure view of memory"},
};
// Both views cover the 32-bit address space.
inline constexpr uint64_t kTesselViewBytes = uint64_t{1} << 32;

// The beat size code (log2 of the bytes) of an element of `width` bytes at
// `address`: the element's own when it is 1, 2, 4 or 8 bytes and naturally
// aligned, else -1: the element goes as bytes.
int32_t tesselElementSizeCode(uint64_t address, uint64_t width);

// The elements of a write that did not answer OK, in address order, kept as
// runs of consecutive elements: a write over a hole lists a run a page, not
// an entry an element. At most `listAtMost` elements are listed.
class TesselFailedElements {
public:
    explicit TesselFailedElements(uint64_t listAtMost = UINT64_MAX) : room_(listAtMost) {}

    // `count` elements of `width` bytes from `at` on, as many as there is
    // room for.
    void add(uint64_t at, uint64_t count, uint64_t width);
    // Calls visit(address) for each listed element, in order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const Run& run : runs_)
            for (uint64_t k = 0; k < run.count; ++k) visit(run.first + k * width_);
    }
    uint64_t listed() const { return listed_; }

private:
    struct Run {
        uint64_t first;
        uint64_t count;
    };
    std::vector<Run> runs_;
    uint64_t width_ = 1;
    uint64_t listed_ = 0;
    uint64_t room_;
};

struct TesselAccessResult {
    // The code of the first element that did not answer OK.
    qfx::Tx_Result result = qfx::Tx_Result::OK;
    // Where that element began.
    uint64_t failedAddress = 0;
    // How many elements did not answer OK (a read stops at its first).
    uint64_t failedElements = 0;

    bool ok() const { return result.isOK(); }
};

class TesselBusAccess {
public:
    TesselBusAccess(qfx::qfxbusmaster_t& port, uint32_t masterId) : port_(port), masterId_(masterId) {}

    // One little-endian word at `address`.
    qfx::Tx_Result fetchWord(uint64_t address, uint32_t& value);
    // `length` bytes from `address` as elements of `width` bytes (a last
    // element shorter than the width goes as bytes); ends at the first
    // element that does not answer OK.
    TesselAccessResult debugRead(TesselView view, uint64_t address, uint8_t* data, uint64_t length,
                                 uint64_t width = 1);
    // `length` bytes to `address` as elements of `width` bytes. Every element
    // is tried; each that does not answer OK is added to `failed` when given
    // (failedElements counts them all).
    TesselAccessResult debugWrite(TesselView view, uint64_t address, const uint8_t* data, uint64_t length,
                                  uint64_t width = 1, TesselFailedElements* failed = nullptr);

private:
    // Whether anything answers behind the port; an unbound port answers
    // DECODEABORT.
    bool bound() const;
    qfx::TransactionAttributes attributes(uint32_t flags) const;
    qfx::TransactionAttributes debugAttributes(TesselView view) const;
    // The host memory that one access was granted, for reads or for writes.
    class DirectWindow {
    public:
        // Copies at once what the window holds of the `length` bytes at
        // `address`, up to the last whole element of `width` in it (or to
        // the end): the bytes copied, 0 when it does not hold `address`.
        template <bool IsWrite>
        uint64_t copyHeld(uint64_t address, uint8_t* data, uint64_t length, uint64_t width) const;
        // Whether the element at `address` is the access's first in its page.
        bool asks(uint64_t address);
        // Keeps the grant when it allows the access's direction.
        void take(const qfx::DirectAccessResult& granted, bool forWrite);

    private:
        uint64_t first_ = 1;
        uint64_t last_ = 0;
        uint8_t* pointer_ = nullptr;
        bool asked_ = false;
        uint64_t askedPage_ = 0;
    };

    // One transaction of one beat of 2^sizeCode bytes; with `direct`, it
    // asks for direct access too. `abortsAlike` as the port's descriptor
    // takes it.
    template <bool IsWrite>
    qfx::Tx_Result beat(const qfx::TransactionAttributes& debug, uint64_t address, uint8_t* data,
                        int32_t sizeCode, qfx::DirectAccessResult* direct, qfx::AddressRange* abortsAlike);
    // One element that `window` does not hold: `bytes` of the access's
    // `width`, one beat when whole and carried, else bytes.
    template <bool IsWrite>
    qfx::Tx_Result element(const qfx::TransactionAttributes& debug, uint64_t address, uint8_t* data,
                           uint64_t bytes, uint64_t width, DirectWindow& window,
                           qfx::AddressRange* abortsAlike = nullptr);

    qfx::qfxbusmaster_t& port_;
    uint32_t masterId_;
};

}  // namespace velk
