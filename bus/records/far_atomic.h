// Far-atomic operations: atomic read-modify-writes that a master asks the
// slave side to perform, and the record that carries one there and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "bus/records/tx_result.h"

namespace far_atomic {

enum far_atomic_op_t : uint8_t {
    atomic_add = 0,
    atomic_bit_clear = 1,
    atomic_exclusive_or = 2,
    atomic_bit_set = 3,
    atomic_signed_max = 4,
    atomic_signed_min = 5,
    atomic_unsigned_max = 6,
    atomic_unsigned_min = 7,
    atomic_swap = 8,
    atomic_compare_and_swap = 9,
    // Codes 10 to 15 are free.
    atomic_metadata_op = 16,  // memory unchanged; the operation carries tags
};

// The operation's name, or "<unknown>".
const char* farAtomicOperationName(uint32_t operation);

// Filled in by at most one slave; lives in the master's memory for the
// duration of the transaction.
struct far_atomic_request_t {
    static constexpr size_t kOperandBytes = 32;
    static constexpr size_t kMaxOperandSize = 16;

    // The operand; for compare-and-swap the compare value followed by the
    // replacement, `size` bytes each.
    uint8_t operand[kOperandBytes];
    uint8_t priorValue[kMaxOperandSize];  // memory before the operation
    uint32_t responseCode;                // 0 until a slave answers
    uint8_t operation;                    // far_atomic_op_t
    uint8_t size;                         // operand bytes
    uint8_t returnsPrior;
    uint8_t priorCaptured;
    uint8_t bigEndian;
    uint8_t serviced;  // a slave that implements far atomics handled it

    // Clears the record and copies `operandSize` operand bytes (twice as
    // many for compare-and-swap; none when the size is above 16). Swaps and
    // compare-and-swaps always return the prior value; only the arithmetic
    // codes keep a byte order.
    void init(far_atomic_op_t op, bool bigEndianRequested, bool returnsPriorRequested,
              const uint8_t* operandBytes, uint8_t operandSize);
    bool isWellFormed() const;
    void setResponse(qfx::Tx_Result response) { responseCode = response.status; }
    // ABORT while no slave has answered.
    qfx::Tx_Result response() const {
        return responseCode == 0 ? qfx::Tx_Result(qfx::Tx_Result::ABORT) : qfx::Tx_Result(responseCode);
    }
    // For example "atomic_add-le- 01 00 00 00- 05 00 00 00-OK".
    void print(std::ostream& os) const;
};
static_assert(offsetof(far_atomic_request_t, priorValue) == 32);
static_assert(offsetof(far_atomic_request_t, responseCode) == 48);
static_assert(offsetof(far_atomic_request_t, operation) == 52);
static_assert(offsetof(far_atomic_request_t, serviced) == 57);

std::ostream& operator<<(std::ostream& os, const far_atomic_request_t& request);

// Byte-order helpers: exchange the bytes of each 16-bit half, reverse the
// bytes of a 32-bit and of a 64-bit word.
constexpr uint32_t swapBytesInHalfwords(uint32_t word) {
    return ((word & 0x00FF00FFu) << 8) | ((word >> 8) & 0x00FF00FFu);
}
constexpr uint32_t reverseBytes32(uint32_t word) {
    return __builtin_bswap32(word);
}
constexpr uint64_t reverseBytes64(uint64_t word) {
    return __builtin_bswap64(word);
}

}  // namespace far_atomic

namespace qfx {

// Performs the record's operation on `size` bytes of host memory and sets
// its response (OK also for a compare-and-swap whose comparison failed; ABORT
// for an unsupported code or size, memory unchanged). Captures the prior
// value when asked. Neither marks the record serviced nor checks that it is
// well formed.
void performFarAtomic(far_atomic::far_atomic_request_t& request, uint8_t* memory);

}  // namespace qfx
