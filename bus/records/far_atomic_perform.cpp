// The far-atomic executor that memory pages run on their storage.
#include <cstring>

#include "bus/records/far_atomic.h"

namespace qfx {
namespace {

using far_atomic::far_atomic_request_t;

// loadOperand and storeOperand copy operands through the lowest-addressed bytes of a uint64_t. On
// a big-endian host a short operand would land in the top bytes, and the masks and comparisons
// below would no longer match it.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a number's low bytes are its operand bytes");

// Reverses the order of the low `size` bytes (1, 2, 4 or 8) of a number.
uint64_t reverseOperandBytes(uint64_t value, unsigned size) {
    switch (size) {
        case 2:
            // The upper halfword is 0 on entry and stays 0, so 0x1234 becomes 0x3412.
            return far_atomic::swapBytesInHalfwords(static_cast<uint32_t>(value));
        case 4:
            return far_atomic::reverseBytes32(static_cast<uint32_t>(value));
        case 8:
            return far_atomic::reverseBytes64(value);
        default:
            return value;
    }
}

// A 1-, 2-, 4- or 8-byte operand as a number.
uint64_t loadOperand(const uint8_t* bytes, unsigned size, bool bigEndian) {
    // memcpy fills only the low bytes, so the zero start is what makes whole-word comparisons
    // valid for short operands.
    uint64_t value = 0;
    std::memcpy(&value, bytes, size);
    return bigEndian ? reverseOperandBytes(value, size) : value;
}

// The low `size` bytes of a number whose higher bytes are 0.
void storeOperand(uint8_t* bytes, unsigned size, bool bigEndian, uint64_t value) {
    // Reversal undoes itself, so the helper that decoded the operand also encodes the result.
    const uint64_t ordered = bigEndian ? reverseOperandBytes(value, size) : value;
    std::memcpy(bytes, &ordered, size);
}

// Codes 0 to 9 on a number of `size` bytes; false for any other code.
bool computeNumeric(const far_atomic_request_t& request, uint8_t* memory) {
    // performOnMemory passes only sizes 1, 2, 4 and 8, which keeps the shift counts below in
    // range. A size of 0 would break the sign-bit shift.
    const unsigned size = request.size;
    const bool bigEndian = request.bigEndian != 0;
    const unsigned bits = 8 * size;
    // Shifting a 64-bit number by 64 is undefined, so the 8-byte mask is spelled out. Size 2 gives
    // 0xFFFF.
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    // Flipping the sign bit turns the signed order into the unsigned one.
    const uint64_t signBit = uint64_t{1} << (bits - 1);
    const uint64_t m = loadOperand(memory, size, bigEndian);
    const uint64_t v = loadOperand(request.operand, size, bigEndian);
    uint64_t result;
    switch (request.operation) {
        case far_atomic::atomic_add:
            // The sum can carry out of the operand, so it is cut back to size: for one byte, 0xFF
            // + 0x02 = 0x101 becomes 0x01.
            result = (m + v) & mask;
            break;
        case far_atomic::atomic_bit_clear:
            result = m & ~v;
            break;
        case far_atomic::atomic_exclusive_or:
            result = m ^ v;
            break;
        case far_atomic::atomic_bit_set:
            result = m | v;
            break;
        case far_atomic::atomic_signed_max:
            // For one byte, m = 0xFF (-1) and v = 0x01 turn into 0x7F and 0x81, so v is the
            // larger, as signed order demands.
            result = (m ^ signBit) >= (v ^ signBit) ? m : v;
            break;
        case far_atomic::atomic_signed_min:
            result = (m ^ signBit) <= (v ^ signBit) ? m : v;
            break;
        case far_atomic::atomic_unsigned_max:
            result = m >= v ? m : v;
            break;
        case far_atomic::atomic_unsigned_min:
            result = m <= v ? m : v;
            break;
        case far_atomic::atomic_swap:
            result = v;
            break;
        case far_atomic::atomic_compare_and_swap:
            // The replacement follows the compare value directly, at offset `size`. On a mismatch
            // m is written back, which leaves memory as it was and still reports success.
            result = m == v ? loadOperand(request.operand + size, size, bigEndian) : m;
            break;
        default:
            // Leaves before storeOperand, so an unsupported code does not change memory.
            return false;
    }
    storeOperand(memory, size, bigEndian, result);
    return true;
}

// The 16-byte forms: swap, compare-and-swap and the two bitwise ones that
// work on both 8-byte halves alike.
bool computeWide(const far_atomic_request_t& request, uint8_t* memory) {
    // These forms work on raw bytes and do not consult bigEndian: equality and bitwise results are
    // the same in either byte order, and a swap stores the operand bytes as given.
    constexpr size_t kWide = far_atomic_request_t::kMaxOperandSize;
    switch (request.operation) {
        case far_atomic::atomic_swap:
            std::memcpy(memory, request.operand, kWide);
            return true;
        case far_atomic::atomic_compare_and_swap:
            // Bytes 0 to 15 of the operand are compared and bytes 16 to 31 replace them. A failed
            // comparison skips the copy but still counts as performed.
            if (std::memcmp(memory, request.operand, kWide) == 0) {
                std::memcpy(memory, request.operand + kWide, kWide);
            }
            return true;
        case far_atomic::atomic_bit_clear:
            for (size_t i = 0; i < kWide; ++i) memory[i] &= static_cast<uint8_t>(~request.operand[i]);
            return true;
        case far_atomic::atomic_bit_set:
            for (size_t i = 0; i < kWide; ++i) memory[i] |= request.operand[i];
            return true;
        default:
            return false;
    }
}

bool performOnMemory(const far_atomic_request_t& request, uint8_t* memory) {
    const unsigned size = request.size;
    // Handled before the size switch, so sizes such as 3 or 5, which the numeric path refuses, are
    // accepted here. Size 16 is not.
    if (request.operation == far_atomic::atomic_metadata_op) return size >= 1 && size <= 8;
    switch (size) {
        case 1:
        case 2:
        case 4:
        case 8:
            return computeNumeric(request, memory);
        case far_atomic_request_t::kMaxOperandSize:
            return computeWide(request, memory);
        default:
            return false;
    }
}

}  // namespace

void performFarAtomic(far_atomic_request_t& request, uint8_t* memory) {
    // The capture has to come first because the operation overwrites memory. The size bound keeps
    // the copy inside priorValue. Since support is checked only afterwards, a request of size 3
    // can end with priorCaptured set and an ABORT response.
    if (request.returnsPrior && request.size <= far_atomic_request_t::kMaxOperandSize) {
        std::memcpy(request.priorValue, memory, request.size);
        request.priorCaptured = 1;
    }
    request.setResponse(performOnMemory(request, memory) ? Tx_Result::OK : Tx_Result::ABORT);
}

}  // namespace qfx
