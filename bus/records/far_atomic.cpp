/*
 * Fills, checks and prints the record of a far atomic operation. init resets the record and
 * normalises its flags by operation, isWellFormed judges operation and size, and print relies on
 * that verdict before it touches the operand bytes. The printed text grows from operation to
 * operand, prior value and response, and stops early for a malformed or unserviced request.
 */
#include "bus/records/far_atomic.h"

#include <cstring>
#include <ostream>
#include <string>

#include "runtime/hex_dump.h"

namespace far_atomic {
namespace {

// Indexed by operation code, so the order must follow the codes; atomic_metadata_op is looked up
// separately.
constexpr const char* kFarAtomicNames[] = {
    "atomic_add",        "atomic_bit_clear",        "atomic_exclusive_or", "atomic_bit_set",
    "atomic_signed_max", "atomic_signed_min",       "atomic_unsigned_max", "atomic_unsigned_min",
    "atomic_swap",       "atomic_compare_and_swap",
};

// The arithmetic codes, whose operands have a byte order.
bool isOrderedOperation(uint32_t operation) {
    return operation == atomic_add || (operation >= atomic_signed_max && operation <= atomic_unsigned_min);
}

// Codes 8 to 15 always return the prior value.
bool alwaysReturnsPrior(uint32_t operation) {
    return operation >= atomic_swap && operation <= 15;
}

bool isPowerOfTwoSizeUpTo(uint32_t size, uint32_t largest) {
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 6 & 5 is 4. Zero needs
    // its own test because it would pass this one.
    return size != 0 && size <= largest && (size & (size - 1)) == 0;
}

void writeFarAtomicBytes(std::ostream& os, const uint8_t* bytes, size_t count) {
    dumpHexBytes(os, bytes, count, "", false, false);
}

const char* responseSuffix(uint32_t code) {
    switch (code) {
        // An undefined response prints nothing, unlike an unlisted code, which gets a visible
        // marker.
        case qfx::Tx_Result::Undefined:
            return "";
        case qfx::Tx_Result::OK:
            return "-OK";
        case qfx::Tx_Result::ABORT:
            return "-SLVERR";
        case qfx::Tx_Result::WONTPREFETCH:
            return "-WONT_PREFETCH";
        case qfx::Tx_Result::DECODEABORT:
            return "-DECERR";
        case qfx::Tx_Result::EXCLUSIVEABORT:
            return "-EXABORT";
        case qfx::Tx_Result::RESET_OCCURRED:
            return "-RESET_OCCURRED";
        default:
            return "-UNKNOWN-RESPONSE";
    }
}

}  // namespace

const char* farAtomicOperationName(uint32_t operation) {
    if (operation == atomic_metadata_op) return "atomic_metadata_op";
    return operation < sizeof(kFarAtomicNames) / sizeof(kFarAtomicNames[0]) ? kFarAtomicNames[operation]
                                                                            : "<unknown>";
}

void far_atomic_request_t::init(far_atomic_op_t op, bool bigEndianRequested, bool returnsPriorRequested,
                                const uint8_t* operandBytes, uint8_t operandSize) {
    *this = far_atomic_request_t{};
    operation = op;
    size = operandSize;
    // Swap and compare-and-swap set this even when the caller did not ask for the prior value.
    returnsPrior = returnsPriorRequested || alwaysReturnsPrior(op);
    // Bitwise operations and swaps give the same bytes in either order, so a big-endian request is
    // dropped for them.
    bigEndian = bigEndianRequested && isOrderedOperation(op);
    // With null or oversized input the operand keeps its reset value, while size still records
    // what was passed.
    if (operandBytes != nullptr && operandSize <= kMaxOperandSize) {
        // Compare-and-swap carries the compare value followed by the replacement, and size counts
        // only one of them: size 8 copies 16 bytes, which the caller must supply.
        std::memcpy(operand, operandBytes, op == atomic_compare_and_swap ? 2u * operandSize : operandSize);
    }
}

bool far_atomic_request_t::isWellFormed() const {
    switch (operation) {
        case atomic_add:
        case atomic_exclusive_or:
        case atomic_signed_max:
        case atomic_signed_min:
        case atomic_unsigned_max:
        case atomic_unsigned_min:
            return isPowerOfTwoSizeUpTo(size, 8);
        case atomic_bit_clear:
        case atomic_bit_set:
        case atomic_swap:
        case atomic_compare_and_swap:
            return isPowerOfTwoSizeUpTo(size, kMaxOperandSize);
        case atomic_metadata_op:
            // Metadata operations may have size 0 or one that is not a power of two.
            return size <= kMaxOperandSize;
        default:
            return false;
    }
}

void far_atomic_request_t::print(std::ostream& os) const {
    os << farAtomicOperationName(operation);
    if (isOrderedOperation(operation)) os << (bigEndian ? "-be" : "-le");
    // Stops before the dumps below, since a bad size could run past the operand array.
    if (!isWellFormed()) {
        // to_string makes the size print as a number; a uint8_t sent straight to the stream would
        // appear as a character.
        os << "-NOT-WELL-FORMED-byte_size:" << std::to_string(size);
        return;
    }
    if (operation == atomic_compare_and_swap) {
        os << "-[cmp:";
        writeFarAtomicBytes(os, operand, size);
        os << " repl:";
        // The replacement starts right after the compare value, as init laid them out.
        writeFarAtomicBytes(os, operand + size, size);
        os << ']';
    } else if (operation != atomic_metadata_op) {
        os << '-';
        writeFarAtomicBytes(os, operand, size);
    }
    // A captured prior value takes the place of the request note, which is also left out for
    // operations that imply it.
    if (priorCaptured) {
        os << '-';
        writeFarAtomicBytes(os, priorValue, size);
    } else if (returnsPrior && !alwaysReturnsPrior(operation)) {
        os << "-returns-prior-value";
    }
    // The response code is printed only once the request was serviced: a little-endian atomic_add
    // that succeeded reads "atomic_add-le-", the operand bytes, any prior value or note, then
    // "-OK".
    if (!serviced) {
        os << "-service-not-found";
        return;
    }
    os << responseSuffix(responseCode);
}

std::ostream& operator<<(std::ostream& os, const far_atomic_request_t& request) {
    request.print(os);
    return os;
}

}  // namespace far_atomic
