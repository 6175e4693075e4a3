// The result of handling or sending a DVM message.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace DVM {

// Results combine by keeping the larger value, so one error among several
// recipients makes the combined result an error; no recipient gives OK.
enum error_response_t : int32_t {
    RESPONSE_OK = 0,
    RESPONSE_ERROR = 2,
};

inline error_response_t combineResponses(error_response_t first, error_response_t second) {
    return static_cast<int32_t>(first) >= static_cast<int32_t>(second) ? first : second;
}

// "ok", "error", or "<unknown>" for any other value.
std::ostream& operator<<(std::ostream& os, error_response_t response);

}  // namespace DVM
