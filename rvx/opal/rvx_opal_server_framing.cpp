#include "rvx/opal/rvx_opal_server_framing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "opal/core/opal_wordjson.h"

namespace rvx {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire's words are the host's words");

namespace {

namespace wordjson = opal::r0main::wordjson;

constexpr unsigned kMessageVersion = 0x20;
constexpr size_t kWordBytes = sizeof(uint64_t);

std::string formatReason(const char* format, uint64_t value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

size_t OpalMessageFramer::grownCapacity(size_t wordsNeeded) const {
    // Powers of two, then the message's length once it is at most twice as
    // many: the same few sizes for every message of a length, whose block
    // storage the next one takes again, and the words received copied at
    // most once more than they are long.
    size_t capacity = 1;
    while (capacity < wordsNeeded) capacity *= 2;
    return length_ && capacity * 2 >= length_ ? static_cast<size_t>(length_) : capacity;
}

std::string OpalMessageFramer::acceptHeader() {
    const uint64_t header = words_[0];
    const unsigned type = wordjson::topByte(header);
    const uint64_t length = header & wordjson::kLow48;
    if (type < 0xE0 || type > 0xE2 || ((header >> 48) & 0xFF) != kMessageVersion)
        return formatReason("word 0x%016" PRIX64 " is no message header", header);
    if (length > kMaxMessageWords)
        return formatReason("a message of %" PRIu64 " words is longer than 8388608 words", length);
    if (type == 0xE2 && length < kMinResponseWords)
        return formatReason("a response of %" PRIu64 " words is shorter than 5 words", length);
    if (type != 0xE2 && length < kMinCallWords)
        return formatReason(type == 0xE0 ? "a request of %" PRIu64 " words is shorter than 4 words"
                                         : "a notification of %" PRIu64 " words is shorter than 4 words",
                            length);
    length_ = length;
    return std::string();
}

std::string OpalMessageFramer::feed(const uint8_t* bytes, size_t size,
                                    const std::function<void(const uint64_t*)>& deliver) {
    if (refused_) return "the stream was refused before";
    while (size > 0) {
        // Until the header is in, the message is one word long.
        const size_t wanted = static_cast<size_t>(length_ ? length_ : 1) * kWordBytes;
        const size_t taken = std::min(size, wanted - filled_);
        const size_t wordsNeeded = (filled_ + taken + kWordBytes - 1) / kWordBytes;
        if (words_.capacity() < wordsNeeded) words_.reserve(grownCapacity(wordsNeeded));
        if (words_.size() < wordsNeeded) words_.resize(wordsNeeded);
        std::memcpy(reinterpret_cast<uint8_t*>(words_.data()) + filled_, bytes, taken);
        filled_ += taken;
        bytes += taken;
        size -= taken;
        if (filled_ < wanted) continue;
        if (!length_) {
            std::string refusal = acceptHeader();
            if (!refusal.empty()) {
                refused_ = true;
                return refusal;
            }
            continue;  // every message is longer than its header
        }
        deliver(words_.data());
        filled_ = 0;
        length_ = 0;
        // A large message's memory is not kept for the small ones after it.
        if (words_.capacity() > 4096) opal::r0main::OpalWords().swap(words_);
    }
    return std::string();
}

}  // namespace rvx
