/*
 * Encodes values, strings, objects and messages as 64-bit words in one growing block. An append
 * first reserves room, then stores at end_ and advances it. An object or message starts with a
 * placeholder header that is overwritten on closing, when its size is the distance from the header
 * to the current end. Inner objects are therefore closed before the message around them, and
 * nothing unrelated may be appended while one is open.
 */
#include "opal/core/opal_wordjson_writer.h"

#include <cstring>
#include <new>
#include <utility>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"

namespace opal {
namespace r0main {

using namespace wordjson;

// The three parts are added, not masked, so a count above the limit would carry into the version
// and type bits.
uint64_t makeMessageHeader(uint64_t typeBits, uint64_t totalWords) {
    if (totalWords > kMaxMessageWords) throw OpalInternalError("WordJSON encoding error: message too large");
    return typeBits + kMessageVersion + totalWords;
}

OpalWordJsonWriter::OpalWordJsonWriter(OpalWordJsonWriter&& other) noexcept
    : begin_(std::exchange(other.begin_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      limit_(std::exchange(other.limit_, nullptr)) {}

OpalWordJsonWriter& OpalWordJsonWriter::operator=(OpalWordJsonWriter&& other) noexcept {
    if (this != &other) {
        // Must come before the pointers are overwritten, since capacity() is computed from begin_
        // and limit_. The self-check keeps a writer from releasing the words it is about to take
        // over.
        releaseBlock(begin_, capacity() * sizeof(uint64_t));
        begin_ = std::exchange(other.begin_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        limit_ = std::exchange(other.limit_, nullptr);
    }
    return *this;
}

OpalWordJsonWriter::~OpalWordJsonWriter() {
    releaseBlock(begin_, capacity() * sizeof(uint64_t));
}

// More than doubling keeps repeated appends from copying the words each time. The first one-word
// append to an empty writer gets 1 + 0 + 20 = 21 words; when those are full, the next gets 1 + 42
// + 20 = 63.
void OpalWordJsonWriter::grow(size_t n) {
    const size_t count = size();
    const size_t maxWords = (size_t{1} << 60) - 1;
    if (n > maxWords || count > (maxWords - n - 20) / 2) throw std::bad_array_new_length();
    reallocate(n + 2 * count + 20);
}

// The new capacity must be at least size(). The old block is released only after its words are
// copied, and with its old capacity, so the pointers change last.
void OpalWordJsonWriter::reallocate(size_t newCapacity) {
    const size_t count = size();
    auto* words = static_cast<uint64_t*>(allocateBlock(newCapacity * sizeof(uint64_t)));
    if (count) std::memcpy(words, begin_, count * sizeof(uint64_t));
    releaseBlock(begin_, capacity() * sizeof(uint64_t));
    begin_ = words;
    end_ = words + count;
    limit_ = words + newCapacity;
}

void OpalWordJsonWriter::writeLongerString(std::string_view text) {
    const size_t length = text.size();
    if (OpalPreEncodedKey::fitsShortForm(text)) {
        const size_t words = length / 8 + 1;
        reserve(words);
        // The last word is cleared first so that the bytes after the text are zero. With 7
        // characters it is also word 0, so clearing it after the header was stored would erase the
        // header. With 9 characters there are 9 / 8 + 1 = 2 words, and bytes 10 to 15 stay zero.
        end_[words - 1] = 0;
        end_[0] = length + kShortStringHeader;
        if (length) std::memcpy(reinterpret_cast<char*>(end_) + 1, text.data(), length);
        end_ += words;
        return;
    }
    const size_t words = wordsForBytes(length);
    reserve(words + 1);
    end_[0] = kLongStringHeader + length;
    end_[words] = 0;
    std::memcpy(end_ + 1, text.data(), length);
    end_ += words + 1;
}

void OpalWordJsonWriter::writeS64(int64_t value) {
    const int64_t limit = int64_t{1} << 60;
    if (value >= 0 && value < limit) {
        append(static_cast<uint64_t>(value));
    } else if (value < 0 && value >= -limit) {
        // Clearing the top three bits leaves a leading hex digit of 1, which no non-negative
        // one-word value has: -1 becomes 0x1FFFFFFFFFFFFFFF and -2^60 becomes 0x1000000000000000.
        append(static_cast<uint64_t>(value) & 0x1FFFFFFFFFFFFFFFULL);
    } else {
        reserve(2);
        end_[0] = kS64Header;
        end_[1] = static_cast<uint64_t>(value);
        end_ += 2;
    }
}

void OpalWordJsonWriter::writeValue(const OpalValue& value) {
    switch (value.getType()) {
        case OpalValue::Null:
            append(kNull);
            return;
        case OpalValue::Boolean:
            append(value.getAsBool() ? kTrue : kFalse);
            return;
        case OpalValue::NumberU64:
            writeU64(value.getAsU64());
            return;
        case OpalValue::NumberS64:
            writeS64(value.getAsS64());
            return;
        case OpalValue::NumberDouble: {
            const uint64_t words[2] = {kDoubleHeader, value.getNumberWord()};
            append(words, 2);
            return;
        }
        case OpalValue::String:
            writeString(value.getAsString());
            return;
        // Encoded as an object with one member whose value is a U64 array; the array's first
        // element holds the byte count. With b = 2 the object takes 7 words, the array counts 3
        // elements, and the bytes start at word 5, with word 6 cleared first as padding.
        case OpalValue::ByteArray: {
            const std::string& bytes = value.getPayload();
            const uint64_t n = bytes.size();
            const uint64_t b = wordsForBytes(n);
            reserve(b + 5);
            end_[0] = kObjectHeader + b + 5;
            end_[1] = 1;
            end_[2] = kByteArrayKey.word(0);
            end_[3] = kU64ArrayHeader + b + 1;
            end_[4] = kByteArrayHeader + n;
            if (b) {
                end_[4 + b] = 0;
                std::memcpy(end_ + 5, bytes.data(), n);
            }
            end_ += b + 5;
            return;
        }
        case OpalValue::U64Array: {
            const std::string& bytes = value.getPayload();
            const size_t count = bytes.size() / 8;
            reserve(count + 1);
            end_[0] = kU64ArrayHeader + count;
            if (count) std::memcpy(end_ + 1, bytes.data(), count * 8);
            end_ += count + 1;
            return;
        }
        case OpalValue::Array:
        case OpalValue::Object:
        case OpalValue::Message: {
            size_t count = 0;
            const uint64_t* words = value.getWordJsonDataForObjectOrArray(count);
            append(words, count);
            return;
        }
    }
    // A type number outside the enumeration appends nothing.
}

void OpalWordJsonWriter::writeObject(const std::map<std::string, OpalValue>& members) {
    OpalWordJsonObjectWriter object = beginObject();
    try {
        for (const auto& member : members) {
            writeString(member.first);
            writeValue(member.second);
            // Counted last, so that only a complete key and value pair raises the member count.
            object.countMember();
        }
    } catch (...) {
        object.close();
        throw;
    }
    object.close();
}

// The header must not point into this writer's own words: append may release the old block before
// it copies from it.
void OpalWordJsonWriter::appendEncodedValue(const uint64_t* header) {
    const uint64_t size = getWordJsonValueSize(*header);
    append(header, static_cast<size_t>(size));
}

size_t OpalWordJsonWriter::beginResponseMessage(uint64_t instanceId) {
    const size_t header = size();
    const uint64_t words[5] = {kPlaceholder, 0xFFFFFFFFFFFFFFFFULL, instanceId, 0, kNull};
    append(words, 5);
    return header;
}

void OpalWordJsonWriter::endResponseMessage(size_t headerIndex) {
    begin_[headerIndex] = makeMessageHeader(kResponseHeader, size() - headerIndex);
}

// Both sizes run to the current end. With the message at index 0, params at index 5 and 12 words
// written, params gets 7 and the message 12.
void OpalWordJsonWriter::endRequestMessage(OpalWordJsonRequestWriter& request) {
    request.params.close();
    const uint64_t type = request.notification ? kNotificationHeader : kRequestHeader;
    begin_[request.headerIndex] = makeMessageHeader(type, size() - request.headerIndex);
}

uint64_t OpalWordJsonObjectWriter::addBool(const OpalPreEncodedKey& key, bool value) {
    writer_->writeKey(key);
    writer_->append(value ? kTrue : kFalse);
    return countMember();
}

}  // namespace r0main
}  // namespace opal
