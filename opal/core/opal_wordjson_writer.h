#pragma once
// The WordJSON writer: a growable word buffer with appends for strings, keys,
// values, objects and messages. Positions inside it are word indices, never
// pointers, because an append may move the words.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "opal/core/opal_copy_chars.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson.h"

namespace opal {
namespace r0main {

class OpalWordJsonWriter;

// An open Object: the writer and the index of the Object's header word. The
// header holds the placeholder and word 1 the member count while it is open.
class OpalWordJsonObjectWriter {
public:
    OpalWordJsonObjectWriter() = default;
    OpalWordJsonObjectWriter(OpalWordJsonWriter* writer, size_t headerIndex)
        : writer_(writer), headerIndex_(headerIndex) {}

    // Each add appends the key's words and the value, and returns the new
    // member count.
    inline uint64_t addU64(const OpalPreEncodedKey& key, uint64_t value);
    inline uint64_t addString(const OpalPreEncodedKey& key, std::string_view value);
    uint64_t addBool(const OpalPreEncodedKey& key, bool value);
    // Counts a member whose key and value the caller appended.
    inline uint64_t countMember();
    // Writes the header from the words between it and the writer's end.
    inline void close();

    OpalWordJsonWriter* getWriter() const { return writer_; }
    size_t getHeaderIndex() const { return headerIndex_; }

private:
    OpalWordJsonWriter* writer_ = nullptr;
    size_t headerIndex_ = 0;
};

// An open request or notification: the message header's index, its params
// object and whether it is a notification.
struct OpalWordJsonRequestWriter {
    OpalWordJsonWriter* writer = nullptr;
    size_t headerIndex = 0;
    OpalWordJsonObjectWriter params;
    bool notification = true;
};

// Its words are block storage (opal_block_allocator.h): a large message's go
// back to the system as soon as the writer lets them go.
class OpalWordJsonWriter {
public:
    OpalWordJsonWriter() = default;
    OpalWordJsonWriter(const OpalWordJsonWriter&) = delete;
    OpalWordJsonWriter& operator=(const OpalWordJsonWriter&) = delete;
    OpalWordJsonWriter(OpalWordJsonWriter&& other) noexcept;
    OpalWordJsonWriter& operator=(OpalWordJsonWriter&& other) noexcept;
    ~OpalWordJsonWriter();

    // Makes room for n more words; grows to n + 2 x size() + 20 words only
    // when they do not fit.
    void reserve(size_t n) {
        if (n > static_cast<size_t>(limit_ - end_)) grow(n);
    }
    // Grows the allocation to exactly capacity words, keeping the words, when
    // it holds fewer.
    void reserveTotal(size_t capacity) {
        if (capacity > this->capacity()) reallocate(capacity);
    }
    // Empties the writer and keeps its words for reuse.
    void clear() { end_ = begin_; }
    // Drops the words from index size on; a larger size changes nothing.
    void truncate(size_t size) {
        if (size < this->size()) end_ = begin_ + size;
    }

    const uint64_t* data() const { return begin_; }
    uint64_t* data() { return begin_; }
    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    size_t capacity() const { return static_cast<size_t>(limit_ - begin_); }
    uint64_t& operator[](size_t index) { return begin_[index]; }
    uint64_t operator[](size_t index) const { return begin_[index]; }

    void append(uint64_t word) {
        reserve(1);
        *end_++ = word;
    }
    void append(const uint64_t* words, size_t count) {
        reserve(count);
        if (count) std::memcpy(end_, words, count * sizeof(uint64_t));
        end_ += count;
    }

    // A text of fewer than 7 characters is one short-string word, built here
    // without a call; any other text goes out of line.
    void writeString(std::string_view text) {
        const size_t length = text.size();
        if (length >= 7) {
            writeLongerString(text);
            return;
        }
        append((loadChars(text.data(), length) << 8) + length + wordjson::kShortStringHeader);
    }
    void writeKey(const OpalPreEncodedKey& key) {
        const uint32_t count = key.wordCount();
        reserve(count);
        for (uint32_t i = 0; i < count; ++i) end_[i] = key.word(i);
        end_ += count;
    }
    // NumberU64 in the shortest form: one word below 2^60 or from
    // 0xF000000000000000, else the 0xC0 header and the value.
    void writeU64(uint64_t value) {
        reserve(u64Words(value));
        end_ = putU64(end_, value);
    }
    void writeS64(int64_t value);
    // writeKey then writeU64, with one reservation of the words they take.
    void writeKeyAndU64(const OpalPreEncodedKey& key, uint64_t value) {
        const uint32_t keyWords = key.wordCount();
        reserve(keyWords + u64Words(value));
        for (uint32_t i = 0; i < keyWords; ++i) end_[i] = key.word(i);
        end_ = putU64(end_ + keyWords, value);
    }
    void writeValue(const OpalValue& value);
    // An Object of the map's members in the map's order; the header is closed
    // also when a value throws.
    void writeObject(const std::map<std::string, OpalValue>& members);
    // Appends the placeholder header and the member count 0.
    OpalWordJsonObjectWriter beginObject() {
        reserve(2);
        end_[0] = wordjson::kPlaceholder;
        end_[1] = 0;
        end_ += 2;
        return OpalWordJsonObjectWriter(this, size() - 2);
    }
    // Copies an encoded value whose words start at header; the caller supplies
    // all of its getWordJsonValueSize(*header) words.
    void appendEncodedValue(const uint64_t* header);

    // A success response to be completed by the caller (word 1, the request
    // id) and closed with endResponseMessage; returns the header's index.
    size_t beginResponseMessage(uint64_t instanceId);
    void endResponseMessage(size_t headerIndex);
    // Closes the params object, then the request or notification header.
    void endRequestMessage(OpalWordJsonRequestWriter& request);

    // The words of a NumberU64 in its shortest form.
    static uint64_t u64Words(uint64_t value) {
        return (value < (uint64_t{1} << 60) || value >= 0xF000000000000000ULL) ? 1 : 2;
    }
    // Stores the value in its shortest form at p; returns the word after it.
    static uint64_t* putU64(uint64_t* p, uint64_t value) {
        if (u64Words(value) == 1) {
            p[0] = value;
            return p + 1;
        }
        p[0] = wordjson::kU64Header;
        p[1] = value;
        return p + 2;
    }

private:
    void grow(size_t n);
    void reallocate(size_t newCapacity);
    void writeLongerString(std::string_view text);

    uint64_t* begin_ = nullptr;
    uint64_t* end_ = nullptr;
    uint64_t* limit_ = nullptr;
};

inline uint64_t OpalWordJsonObjectWriter::countMember() {
    return ++writer_->data()[headerIndex_ + 1];
}

inline uint64_t OpalWordJsonObjectWriter::addU64(const OpalPreEncodedKey& key, uint64_t value) {
    writer_->writeKeyAndU64(key, value);
    return countMember();
}

inline uint64_t OpalWordJsonObjectWriter::addString(const OpalPreEncodedKey& key, std::string_view value) {
    writer_->writeKey(key);
    writer_->writeString(value);
    return countMember();
}

inline void OpalWordJsonObjectWriter::close() {
    writer_->data()[headerIndex_] = wordjson::kObjectHeader + (writer_->size() - headerIndex_);
}

// A message header: the type byte and version over the total word count;
// more than 2^48 - 1 words throws OpalInternalError.
uint64_t makeMessageHeader(uint64_t typeBits, uint64_t totalWords);

}  // namespace r0main
}  // namespace opal
