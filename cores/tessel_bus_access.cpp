#include "cores/tessel_bus_access.h"

#include <algorithm>

namespace velk {

namespace {
constexpr uint64_t kPageBytes = 0x1000;
constexpr int32_t kWordSizeCode = 2;
constexpr int32_t kByteSizeCode = 0;
}  // namespace

qfx::TransactionAttributes TesselBusAccess::attributes(uint32_t flags) const {
    qfx::TransactionAttributes attributes;
    attributes.flags = qfx::attr::PRIVILEGED | flags;
    attributes.masterId = masterId_;
    return attributes;
}

bool TesselBusAccess::bound() const {
    return !port_.connector.doReadAccess.isUnbound();
}

qfx::Tx_Result TesselBusAccess::fetchWord(uint64_t address, uint32_t& value) {
    value = 0;
    if (!bound()) return qfx::Tx_Result::DECODEABORT;
    const qfx::TransactionAttributes fetch = attributes(0);
    uint8_t bytes[4] = {};
    qfx::AccessDescriptor descriptor;
    descriptor.size = kWordSizeCode;
    descriptor.data = bytes;
    qfx::RequestContext context;
    const qfx::Tx_Result result = port_.read(&fetch, &context, address, descriptor);
    value =
        uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return result;
}

template <bool IsWrite>
TesselAccessResult TesselBusAccess::debugAccess(TesselView view, uint64_t address, uint8_t* data,
                                                uint64_t length) {
    const uint32_t security = view == TesselView::nonSecure ? qfx::attr::SECURITY_BIT0 : 0;
    const qfx::TransactionAttributes debug = attributes(qfx::attr::DEBUG | security);
    if (!bound() && length > 0) return {qfx::Tx_Result::DECODEABORT, address};
    while (length > 0) {
        const uint64_t piece = std::min(length, kPageBytes - (address & (kPageBytes - 1)));
        qfx::AccessDescriptor descriptor;
        descriptor.size = kByteSizeCode;
        descriptor.beats = static_cast<uint32_t>(piece);
        descriptor.data = data;
        qfx::RequestContext context;
        const qfx::Tx_Result result = IsWrite ? port_.write(&debug, &context, address, descriptor)
                                              : port_.read(&debug, &context, address, descriptor);
        if (!result.isOK()) return {result, address};
        address += piece;
        data += piece;
        length -= piece;
    }
    return {};
}

TesselAccessResult TesselBusAccess::debugRead(TesselView view, uint64_t address, uint8_t* data,
                                              uint64_t length) {
    return debugAccess<false>(view, address, data, length);
}

TesselAccessResult TesselBusAccess::debugWrite(TesselView view, uint64_t address, const uint8_t* data,
                                               uint64_t length) {
    // The port's write only reads the buffer.
    return debugAccess<true>(view, address, const_cast<uint8_t*>(data), length);
}

}  // namespace velk
