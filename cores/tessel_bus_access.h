// The core's accesses through its bus master port: the vector fetch (an
// ordinary privileged secure data read of one word) and the debug accesses
// of its two memory views, split at 4 KiB page boundaries.
#pragma once

#include "bus/master/qfxbusmaster.h"
#include "bus/records/tx_result.h"

#include <cstdint>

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

struct TesselAccessResult {
    qfx::Tx_Result result = qfx::Tx_Result::OK;
    // Where the first part that did not answer OK began.
    uint64_t failedAddress = 0;

    bool ok() const { return result.isOK(); }
};

class TesselBusAccess {
public:
    TesselBusAccess(qfx::qfxbusmaster_t& port, uint32_t masterId) : port_(port), masterId_(masterId) {}

    // One little-endian word at `address`.
    qfx::Tx_Result fetchWord(uint64_t address, uint32_t& value);
    // `length` bytes from or to `address`; ends at the first part that does
    // not answer OK.
    TesselAccessResult debugRead(TesselView view, uint64_t address, uint8_t* data, uint64_t length);
    TesselAccessResult debugWrite(TesselView view, uint64_t address, const uint8_t* data, uint64_t length);

private:
    // Whether anything answers behind the port; an unbound port answers
    // DECODEABORT.
    bool bound() const;
    qfx::TransactionAttributes attributes(uint32_t flags) const;
    template <bool IsWrite>
    TesselAccessResult debugAccess(TesselView view, uint64_t address, uint8_t* data, uint64_t length);

    qfx::qfxbusmaster_t& port_;
    uint32_t masterId_;
};

}  // namespace velk
