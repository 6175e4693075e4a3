#include "cores/tessel_bus_access.h"

#include <algorithm>

namespace velk {

namespace {
constexpr int32_t kWordSizeCode = 2;
constexpr int32_t kByteSizeCode = 0;
// The widest beat a debug element goes as: 8 bytes.
constexpr int32_t kWidestSizeCode = 3;
}  // namespace

int32_t tesselElementSizeCode(uint64_t address, uint64_t width) {
    for (int32_t code = 0; code <= kWidestSizeCode; ++code)
        if (width == uint64_t{1} << code) return (address & (width - 1)) == 0 ? code : -1;
    return -1;
}

qfx::TransactionAttributes TesselBusAccess::attributes(uint32_t flags) const {
    qfx::TransactionAttributes attributes;
    attributes.flags = qfx::attr::PRIVILEGED | flags;
    attributes.masterId = masterId_;
    return attributes;
}

qfx::TransactionAttributes TesselBusAccess::debugAttributes(TesselView view) const {
    const uint32_t security = view == TesselView::nonSecure ? qfx::attr::SECURITY_BIT0 : 0;
    return attributes(qfx::attr::DEBUG | security);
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
qfx::Tx_Result TesselBusAccess::beat(const qfx::TransactionAttributes& debug, uint64_t address, uint8_t* data,
                                     int32_t sizeCode) {
    qfx::AccessDescriptor descriptor;
    descriptor.size = sizeCode;
    descriptor.beats = 1;
    descriptor.data = data;
    qfx::RequestContext context;
    return IsWrite ? port_.write(&debug, &context, address, descriptor)
                   : port_.read(&debug, &context, address, descriptor);
}

template <bool IsWrite>
qfx::Tx_Result TesselBusAccess::element(const qfx::TransactionAttributes& debug, uint64_t address,
                                        uint8_t* data, uint64_t bytes, uint64_t width) {
    const int32_t code = bytes == width ? tesselElementSizeCode(address, width) : -1;
    if (code >= 0) return beat<IsWrite>(debug, address, data, code);
    for (uint64_t k = 0; k < bytes; ++k) {
        const qfx::Tx_Result result = beat<IsWrite>(debug, address + k, data + k, kByteSizeCode);
        if (!result.isOK()) return result;
    }
    return qfx::Tx_Result::OK;
}

TesselAccessResult TesselBusAccess::debugRead(TesselView view, uint64_t address, uint8_t* data,
                                              uint64_t length, uint64_t width) {
    if (length == 0) return {};
    if (!bound()) return {qfx::Tx_Result::DECODEABORT, address, 1};
    const qfx::TransactionAttributes debug = debugAttributes(view);
    width = std::max<uint64_t>(width, 1);
    for (uint64_t done = 0; done < length;) {
        const uint64_t bytes = std::min(width, length - done);
        const qfx::Tx_Result result = element<false>(debug, address + done, data + done, bytes, width);
        if (!result.isOK()) return {result, address + done, 1};
        done += bytes;
    }
    return {};
}

TesselAccessResult TesselBusAccess::debugWrite(TesselView view, uint64_t address, const uint8_t* data,
                                               uint64_t length, uint64_t width,
                                               std::vector<uint64_t>* failed) {
    const qfx::TransactionAttributes debug = debugAttributes(view);
    const bool answers = bound();
    width = std::max<uint64_t>(width, 1);
    TesselAccessResult outcome;
    for (uint64_t done = 0; done < length;) {
        const uint64_t bytes = std::min(width, length - done);
        // The port's write only reads the buffer.
        const qfx::Tx_Result result =
            answers ? element<true>(debug, address + done, const_cast<uint8_t*>(data) + done, bytes, width)
                    : qfx::Tx_Result(qfx::Tx_Result::DECODEABORT);
        if (!result.isOK()) {
            if (outcome.failedElements++ == 0) {
                outcome.result = result;
                outcome.failedAddress = address + done;
            }
            if (failed != nullptr) failed->push_back(address + done);
        }
        done += bytes;
    }
    return outcome;
}

}  // namespace velk
