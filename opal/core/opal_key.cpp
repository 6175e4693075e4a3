/*
 * Unpacks a key's words into the name they hold: byte 0 is the length and character i sits in byte
 * i + 1.
 */
#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {

std::string OpalPreEncodedKey::name() const {
    size_t length = words_[0] & 0xFF;
    if (length > kMaxLength) length = kMaxLength;
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        const size_t byte = i + 1;
        text[i] = static_cast<char>(words_[byte / 8] >> (8 * (byte % 8)));
    }
    return text;
}

}  // namespace r0main
}  // namespace opal
