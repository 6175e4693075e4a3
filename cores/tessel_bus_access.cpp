/*
 * Carries a core's instruction fetches and a debugger's memory accesses over a bus port. Debug
 * accesses are split into elements of the requested width, and each element goes out as one beat
 * if it is aligned and of a bus size, otherwise byte by byte. A successful beat may bring a grant
 * of host memory, kept in a window local to the access, from which following elements are copied
 * without using the bus. Reads end at the first failure, whereas writes go on and count every
 * failed element.
 */
#include "cores/tessel_bus_access.h"

#include <algorithm>
#include <cstring>

namespace velk {

namespace {
constexpr uint64_t kPageBytes = 0x1000;
// Size codes are powers of two: code 2 is 1 << 2, or 4 bytes.
constexpr int32_t kWordSizeCode = 2;
constexpr int32_t kByteSizeCode = 0;
// The widest beat a debug element goes as: 8 bytes.
constexpr int32_t kWidestSizeCode = 3;
}  // namespace

// Returns the bytes copied, with 0 telling the caller to send the element over the bus. `width`
// must not be zero; both callers raise it to at least 1.
template <bool IsWrite>
uint64_t TesselBusAccess::DirectWindow::copyHeld(uint64_t address, uint8_t* data, uint64_t length,
                                                 uint64_t width) const {
    if (pointer_ == nullptr || length == 0 || address < first_ || address > last_) return 0;
    // One less than the bytes held from `address`: no overflow at the top.
    const uint64_t heldLess1 = last_ - address;
    // When the window ends before the request does, only whole elements are copied. With 8 bytes
    // held, a 16-byte request copies 8 at width 4; with 4 bytes held and width 8 it copies none.
    const uint64_t bytes = heldLess1 >= length - 1 ? length : (heldLess1 + 1) / width * width;
    uint8_t* const host = pointer_ + (address - first_);
    if (IsWrite)
        std::memcpy(host, data, bytes);
    else
        std::memcpy(data, host, bytes);
    return bytes;
}

// Lists failed elements as runs, up to the room left; what does not fit is dropped here, though
// the write's own outcome still counts it.
void TesselFailedElements::add(uint64_t at, uint64_t count, uint64_t width) {
    count = std::min(count, room_ - listed_);
    if (count == 0) return;
    listed_ += count;
    // An element that starts where the last run ends extends it: three 4-byte elements from 0x100
    // end at 0x10C, so a failure there makes the count four.
    if (!runs_.empty() && runs_.back().first + runs_.back().count * width_ == at) {
        runs_.back().count += count;
        return;
    }
    width_ = width;
    runs_.push_back({at, count});
}

// Remembering one page is enough because an access moves through rising addresses. At width 4,
// 0x1FFC asks for page 1 and 0x2000 asks again for page 2, while 0x2004 does not.
bool TesselBusAccess::DirectWindow::asks(uint64_t address) {
    const uint64_t page = address / kPageBytes;
    if (asked_ && page == askedPage_) return false;
    asked_ = true;
    askedPage_ = page;
    return true;
}

void TesselBusAccess::DirectWindow::take(const qfx::DirectAccessResult& granted, bool forWrite) {
    const uint32_t needed = forWrite ? qfx::DirectAccessResult::WRITE : qfx::DirectAccessResult::READ;
    // An unusable grant leaves the window as it was, so memory granted earlier can still be
    // copied.
    if (granted.pointer == nullptr || (granted.access & needed) == 0 || granted.first > granted.last) return;
    first_ = granted.first;
    last_ = granted.last;
    pointer_ = granted.pointer;
}

// Gives the code for a naturally aligned width of 1, 2, 4 or 8 bytes, else -1. Width 4 gives 2 at
// 0x1004 and -1 at 0x1002; width 3 gives -1 everywhere.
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

// The read request slot stands for the whole port, for writes as well.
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
    // The bytes are joined in little-endian order whatever the host's own: 78 56 34 12 becomes
    // 0x12345678. This happens on failure too, so callers must go by the result.
    value =
        uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return result;
}

// Sends a single beat; `direct` and `abortsAlike` may be null when the caller wants no grant or no
// range.
template <bool IsWrite>
qfx::Tx_Result TesselBusAccess::beat(const qfx::TransactionAttributes& debug, uint64_t address, uint8_t* data,
                                     int32_t sizeCode, qfx::DirectAccessResult* direct,
                                     qfx::AddressRange* abortsAlike) {
    qfx::AccessDescriptor descriptor;
    descriptor.size = sizeCode;
    descriptor.beats = 1;
    descriptor.data = data;
    descriptor.directAccess = direct;
    descriptor.abortsAlike = abortsAlike;
    qfx::RequestContext context;
    return IsWrite ? port_.write(&debug, &context, address, descriptor)
                   : port_.read(&debug, &context, address, descriptor);
}

template <bool IsWrite>
qfx::Tx_Result TesselBusAccess::element(const qfx::TransactionAttributes& debug, uint64_t address,
                                        uint8_t* data, uint64_t bytes, uint64_t width, DirectWindow& window,
                                        qfx::AddressRange* abortsAlike) {
    // A shorter tail at the end of the access has no matching size, so it takes the byte path even
    // when aligned.
    const int32_t code = bytes == width ? tesselElementSizeCode(address, width) : -1;
    if (code >= 0) {
        // The access's first element in each page asks for a grant.
        if (!window.asks(address)) return beat<IsWrite>(debug, address, data, code, nullptr, abortsAlike);
        qfx::DirectAccessResult granted;
        const qfx::Tx_Result result = beat<IsWrite>(debug, address, data, code, &granted, abortsAlike);
        // A grant is taken only from a beat that succeeded.
        if (result.isOK()) window.take(granted, IsWrite);
        return result;
    }
    // The first failing byte ends the element, with the bytes before it already transferred. These
    // beats never ask for a grant.
    for (uint64_t k = 0; k < bytes; ++k) {
        const qfx::Tx_Result result =
            beat<IsWrite>(debug, address + k, data + k, kByteSizeCode, nullptr, abortsAlike);
        if (!result.isOK()) return result;
    }
    return qfx::Tx_Result::OK;
}

TesselAccessResult TesselBusAccess::debugRead(TesselView view, uint64_t address, uint8_t* data,
                                              uint64_t length, uint64_t width) {
    if (length == 0) return {};
    if (!bound()) return {qfx::Tx_Result::DECODEABORT, address, 1};
    const qfx::TransactionAttributes debug = debugAttributes(view);
    // A width of zero would keep the loop from advancing and divide by zero in copyHeld.
    width = std::max<uint64_t>(width, 1);
    DirectWindow window;
    for (uint64_t done = 0; done < length;) {
        // Inside host memory that an earlier element was granted: copied.
        if (const uint64_t copied =
                window.copyHeld<false>(address + done, data + done, length - done, width)) {
            done += copied;
            continue;
        }
        const uint64_t bytes = std::min(width, length - done);
        const qfx::Tx_Result result =
            element<false>(debug, address + done, data + done, bytes, width, window);
        // Reports the start of the failing element, not the byte within it; the data before it has
        // been filled in.
        if (!result.isOK()) return {result, address + done, 1};
        done += bytes;
    }
    return {};
}

TesselAccessResult TesselBusAccess::debugWrite(TesselView view, uint64_t address, const uint8_t* data,
                                               uint64_t length, uint64_t width,
                                               TesselFailedElements* failed) {
    const qfx::TransactionAttributes debug = debugAttributes(view);
    // An unbound port does not end the write early: each element is failed with DECODEABORT, so
    // the counts and the list stay complete.
    const bool answers = bound();
    width = std::max<uint64_t>(width, 1);
    DirectWindow window;
    TesselAccessResult outcome;
    // Counts `count` elements from `at` on that failed with `result`.
    const auto fail = [&](qfx::Tx_Result result, uint64_t at, uint64_t count) {
        // The first failure fixes the reported result and address; later ones only add to the
        // count.
        if (outcome.failedElements == 0) {
            outcome.result = result;
            outcome.failedAddress = at;
        }
        outcome.failedElements += count;
        if (failed != nullptr) failed->add(at, count, width);
    };
    // Where the end point that failed an element fails every access alike,
    // with the code that element got: whole elements there fail so without
    // being sent. Only the last element sent can have set the range (the
    // elements' addresses grow), so its code is the range's.
    qfx::AddressRange aborting;
    qfx::Tx_Result alike;
    for (uint64_t done = 0; done < length;) {
        // The port's write and the copy only read the buffer.
        uint8_t* const source = const_cast<uint8_t*>(data) + done;
        if (const uint64_t copied = window.copyHeld<true>(address + done, source, length - done, width)) {
            done += copied;
            continue;
        }
        if (aborting.contains(address + done)) {
            // If the range ends at 0x1FFF and 0x40 bytes remain from 0x1FF0, 0x10 bytes lie within
            // it. At width 4 that fails four elements unsent, and the write resumes at 0x2000.
            const uint64_t within = std::min(aborting.last - (address + done) + 1, length - done);
            // When less than one whole element lies within the range, the count is zero and the
            // element is sent as usual.
            if (const uint64_t count = within / width) {
                fail(alike, address + done, count);
                done += count * width;
                continue;
            }
        }
        const uint64_t bytes = std::min(width, length - done);
        const qfx::Tx_Result result =
            answers ? element<true>(debug, address + done, source, bytes, width, window, &aborting)
                    : qfx::Tx_Result(qfx::Tx_Result::DECODEABORT);
        if (!result.isOK()) {
            fail(result, address + done, 1);
            alike = result;
        }
        // The position advances after a failure as well, which is what carries the write on to the
        // next element.
        done += bytes;
    }
    return outcome;
}

}  // namespace velk
