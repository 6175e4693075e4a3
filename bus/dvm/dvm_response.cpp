/*
 * Writes a DVM response to a stream as a word, with a fallback for values outside the enumerators.
 */
#include "bus/dvm/dvm_response.h"

#include <ostream>

namespace DVM {

std::ostream& operator<<(std::ostream& os, error_response_t response) {
    switch (response) {
        case RESPONSE_OK:
            return os << "ok";
        case RESPONSE_ERROR:
            return os << "error";
    }
    return os << "<unknown>";
}

}  // namespace DVM
