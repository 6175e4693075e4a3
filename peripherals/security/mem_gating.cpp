/*
 * Decides whether an access to gated memory passes, is ignored or is aborted. An address is
 * reduced to a position in the gated window, the range and the table turn that into a gate bit,
 * and the owner's hooks judge the bit together with the security and path flags. A whole route is
 * decided at once when its page has a uniform gate bit; otherwise an intermediary is attached and
 * sends each access through the same decision. The owner must set the geometry and table before
 * routes are decided.
 */
#include "peripherals/security/mem_gating.h"

#include <algorithm>

#include "bus/records/transaction_attributes.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_IGNORE;
using loom::periph::REMAP_PASS;

namespace {

constexpr uint32_t kPageBits = 0xFFF;
constexpr uint32_t kPageBytes = 0x1000;
constexpr uint32_t kWordBits = 32;

}  // namespace

// With a wrap size of 0x10000000, address 0x30001000 becomes 0x1000, so aliases of the memory
// share their gate bits.
uint32_t MemGating::reduce(uint64_t address) const {
    const uint32_t low = static_cast<uint32_t>(address);
    return wrapSize == 0 ? low : low % wrapSize;
}

// Outside an enabled range the bit is 0 whatever the table holds; inside it, without a table, it
// is 1. With blocks of 256 and a word span of 8192, position 0x2300 is block 35: bit 3 of word 1.
bool MemGating::gateBit(uint32_t reduced) const {
    if (rangeEnabled && (reduced < rangeLow || reduced > rangeHigh)) return false;
    if (!lutEnabled) return rangeEnabled;
    return (word(reduced / wordSpan) >> ((reduced / blockSize) % kWordBits)) & 1u;
}

uint32_t MemGating::refusal(bool nonSecure) {
    return useErrorResponse(nonSecure) ? REMAP_ABORT : REMAP_IGNORE;
}

uint32_t MemGating::applyGate(qfx::RemapRequest* request, uint64_t address, bool nonSecure, uint8_t path) {
    const uint32_t reduced = reduce(address);
    const bool gate = gateBit(reduced);
    if (isViolation(nonSecure, path, gate)) {
        // The result must not be kept for later accesses, or a repeated violation would not be
        // reported again.
        if (request != nullptr) request->do_not_cache = true;
        reportViolation(request, nonSecure, path, gate);
        return refusal(nonSecure);
    }
    if (!isPermitted(nonSecure, path, gate)) return refusal(nonSecure);
    if (request != nullptr && !pageIsUniform(reduced)) {
        request->intermediary = path == 0 ? &firstIntermediary : &secondIntermediary;
        request->intermediary_context = 0;
    }
    return REMAP_PASS;
}

bool MemGating::pageIsUniform(uint32_t reduced) const {
    const uint32_t low = reduced & ~kPageBits;
    const uint32_t high = reduced | kPageBits;
    if (rangeEnabled) {
        const bool inside = low >= rangeLow && high <= rangeHigh;
        const bool outside = high < rangeLow || low > rangeHigh;
        if (!inside && !outside) return false;
    }
    if (!lutEnabled || blockSize >= kPageBytes) return true;
    const uint32_t blocks = kPageBytes / blockSize;
    const uint32_t first = word(low / wordSpan);
    // With 256-byte blocks a page has 16 gate bits, half a word, and they must be all 0 or all 1.
    // A count of 32 takes the path below, because shifting by 32 is undefined.
    if (blocks < kWordBits) {
        const uint32_t mask = (1u << blocks) - 1;
        const uint32_t field = (first >> ((low / blockSize) % kWordBits)) & mask;
        return field == 0 || field == mask;
    }
    if (first != 0 && first != 0xFFFFFFFFu) return false;
    // A page that reaches past the table (a gate smaller than a page) has
    // words that wrap: it is decided access by access.
    const uint64_t last = high / wordSpan;
    if (last >= lut.size()) return false;
    // Further words must equal the first. With 128-byte blocks the page fills one word and this
    // range is empty.
    return std::all_of(lut.begin() + low / wordSpan + 1, lut.begin() + last + 1,
                       [first](uint32_t w) { return w == first; });
}

uint32_t MemGating::RemapTransactionIntermediary::decide(
    uint64_t address, const qfx::RemapContextTransactionGenerator& downstream) {
    // Security is taken anew from each access.
    const bool nonSecure = downstream.effectiveAttributes.has(qfx::attr::SECURITY_BIT0);
    return owner.applyGate(nullptr, address, nonSecure, path);
}

qfx::Tx_Result MemGating::RemapTransactionIntermediary::handleRead(
    uint64_t address, qfx::RequestRecord* request, qfx::RemapContextTransactionGenerator* downstream) {
    switch (decide(address, *downstream)) {
        case REMAP_PASS:
            return downstream->forwardTransaction(address, request, false);
        case REMAP_IGNORE:
            if (request->data != nullptr)
                std::fill_n(request->data, uint64_t{request->beats} * request->getAccessWidth(), uint8_t{0});
            return qfx::Tx_Result::OK;
        default:
            return qfx::Tx_Result::ABORT;
    }
}

qfx::Tx_Result MemGating::RemapTransactionIntermediary::handleWrite(
    uint64_t address, qfx::RequestRecord* request, qfx::RemapContextTransactionGenerator* downstream) {
    switch (decide(address, *downstream)) {
        case REMAP_PASS:
            return downstream->forwardTransaction(address, request, false);
        case REMAP_IGNORE:
            return qfx::Tx_Result::OK;
        default:
            return qfx::Tx_Result::ABORT;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
