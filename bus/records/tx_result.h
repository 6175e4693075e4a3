// The response code of a bus access.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace qfx {

struct Tx_Result {
    enum Code : uint32_t {
        Undefined = 0,
        OK = 1,
        ABORT = 2,
        WAIT = 3,
        WONTPREFETCH = 5,
        DECODEABORT = 6,
        EXCLUSIVEABORT = 7,
        ALIGNMENTABORT = 8,
        TRANSFAULT = 9,
        RESET_OCCURRED = 10,
    };

    uint32_t status = Undefined;

    constexpr Tx_Result() = default;
    constexpr Tx_Result(Code code) : status(code) {}
    constexpr explicit Tx_Result(uint32_t code) : status(code) {}

    // OK is the only code that counts as success.
    constexpr bool isOK() const { return status == OK; }
    constexpr bool operator==(Tx_Result other) const { return status == other.status; }
    constexpr bool operator!=(Tx_Result other) const { return status != other.status; }
};
static_assert(sizeof(Tx_Result) == 4);

// The result of an access served in two parts: an exclusive failure of the
// first part survives a successful second part; otherwise a failure wins.
constexpr Tx_Result combineResponses(Tx_Result first, Tx_Result second) {
    const bool secondIsBenign = second.status == Tx_Result::Undefined || second.status == Tx_Result::OK;
    if (first.status == Tx_Result::EXCLUSIVEABORT) return secondIsBenign ? first : second;
    const bool firstIsBenign = first.status == Tx_Result::Undefined || first.status == Tx_Result::OK;
    return firstIsBenign ? second : first;
}

// The code's name, or "Unknown" for 4 and anything above 10.
const char* resultName(Tx_Result result);
std::ostream& operator<<(std::ostream& os, Tx_Result result);

}  // namespace qfx
