#pragma once
// Pre-encoded member keys: a member name held as its one to three short-string
// words, so that writing a key copies words and finding it compares words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

class OpalPreEncodedKey {
public:
    static constexpr size_t kMaxLength = 23;

    // Encodes the name; usable at compile time. A name longer than 23
    // characters, or whose seventh character would not keep the short form,
    // is refused (at compile time a constant expression error).
    constexpr explicit OpalPreEncodedKey(std::string_view name) : words_{0, 0, 0}, count_(0) {
        if (!fitsShortForm(name) || name.size() > kMaxLength) {
            throw OpalInternalError("Member name cannot be pre-encoded as a key.");
        }
        count_ = static_cast<uint32_t>(name.size() / 8 + 1);
        words_[0] = name.size();
        for (size_t i = 0; i < name.size(); ++i) {
            const size_t byte = i + 1;
            words_[byte / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(name[i]))
                                << (8 * (byte % 8));
        }
        if (name.size() < 7) words_[0] |= 0x2000000000000000ULL;
    }

    constexpr uint32_t wordCount() const { return count_; }
    constexpr uint64_t word(size_t index) const { return words_[index]; }
    constexpr const uint64_t* words() const { return words_; }

    // The member name the words hold.
    std::string name() const;

    // Whether a string of this text uses the short form (fewer than seven
    // characters, or at most 255 with a seventh character from 0x20 to 0x7F).
    static constexpr bool fitsShortForm(std::string_view text) {
        if (text.size() < 7) return true;
        if (text.size() > 255) return false;
        const unsigned char seventh = static_cast<unsigned char>(text[6]);
        return seventh >= 0x20 && seventh <= 0x7F;
    }

private:
    uint64_t words_[3];
    uint32_t count_;
};

}  // namespace r0main
}  // namespace opal
