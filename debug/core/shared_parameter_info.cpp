/*
 * Shares compact copies of parameter records through a process-wide pool. shareParameterInfo
 * hashes the record, searches the pool under its lock and hands out a live equal copy or files a
 * new one. The pool holds weak pointers, so the callers' shared pointers alone keep a copy alive;
 * when the last goes, the deleter takes the same lock, removes the entry and frees the copy.
 */
#include "debug/core/shared_parameter_info.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace loom {

namespace {

using Record = quorix::QEDIParameterInfo_t;
constexpr std::size_t kField = quorix::kTextFieldSize;

const char kZeros[kField] = {};

std::string_view textOf(const char (&field)[kField]) {
    return {field, strnlen(field, kField)};
}

// The bytes of a text field up to its last non-zero one.
std::size_t usedLength(const char (&field)[kField]) {
    std::size_t length = strnlen(field, kField);
    // Bytes after the terminator count if they are not all zero: 'a', 'b', 0, 'c' and then zeros
    // gives 4, while a plain "ab" returns 2 here.
    if (std::memcmp(field + length, kZeros, kField - length) == 0) return length;
    length = kField;
    while (field[length - 1] == 0) --length;
    return length;
}

// Hashes a record's texts up to their terminators and its values: equal
// records hash alike, and the pool still compares them whole.
std::size_t hashOf(const Record& record) {
    // isRunTime, the two limits and any bytes past a terminator stay out of the hash; records that
    // differ only there collide and are told apart by sameAs.
    const std::hash<std::string_view> text;
    std::size_t hash = text(textOf(record.name));
    for (const std::size_t part :
         {text(textOf(record.description)), text(textOf(record.defaultString)),
          static_cast<std::size_t>(record.id), static_cast<std::size_t>(record.dataType),
          static_cast<std::size_t>(record.defaultValue)})
        hash = hash * 31 + part;
    return hash;
}

// The shared copies by the hash of their records.
struct Pool {
    std::mutex lock;
    // The raw pointer identifies the entry during release, when the weak pointer can no longer be
    // locked.
    std::unordered_multimap<std::size_t,
                            std::pair<const ParameterInfoCopy*, std::weak_ptr<const ParameterInfoCopy>>>
        copies;
};

Pool& pool() {
    static Pool* shared = new Pool;  // outlives every copy: holders may be static
    return *shared;
}

// Frees a copy and forgets it; the hash it was filed under comes along.
void releaseCopy(const ParameterInfoCopy* copy, std::size_t hash) {
    {
        // The entry goes before the copy is deleted, because a search under the lock still calls
        // sameAs through the raw pointer of a copy whose last holder has gone.
        Pool& copies = pool();
        std::lock_guard<std::mutex> guard(copies.lock);
        const auto [first, last] = copies.copies.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (it->second.first == copy) {
                copies.copies.erase(it);
                break;
            }
        }
    }
    delete copy;
}

}  // namespace

ParameterInfoCopy::ParameterInfoCopy(const Record& record)
    : id_(record.id),
      dataType_(record.dataType),
      isRunTime_(record.isRunTime),
      minValue_(record.minValue),
      maxValue_(record.maxValue),
      defaultValue_(record.defaultValue) {
    std::size_t total = 0;
    for (int text = kName; text < kTexts; ++text) {
        lengths_[text] = static_cast<uint16_t>(usedLength(fieldOf(record, static_cast<Text>(text))));
        total += lengths_[text] + 1;
    }
    texts_ = std::make_unique<char[]>(total);
    char* at = texts_.get();
    for (int text = kName; text < kTexts; ++text) {
        std::memcpy(at, fieldOf(record, static_cast<Text>(text)), lengths_[text]);
        at[lengths_[text]] = '\0';
        at += lengths_[text] + 1;
    }
}

char (&ParameterInfoCopy::fieldOf(Record& record, Text text))[kField] {
    return text == kName ? record.name : text == kDescription ? record.description : record.defaultString;
}

const char (&ParameterInfoCopy::fieldOf(const Record& record, Text text))[kField] {
    return text == kName ? record.name : text == kDescription ? record.description : record.defaultString;
}

// Offsets are summed from the lengths, one terminator each: with lengths 4 and 0 before it, the
// default text begins at 5 + 1 = 6.
const char* ParameterInfoCopy::textAt(Text text) const {
    const char* at = texts_.get();
    for (int before = kName; before < text; ++before) at += lengths_[before] + 1;
    return at;
}

void ParameterInfoCopy::copyTo(Record& record) const {
    record.id = id_;
    record.dataType = dataType_;
    record.isRunTime = isRunTime_;
    record.minValue = minValue_;
    record.maxValue = maxValue_;
    record.defaultValue = defaultValue_;
    for (int text = kName; text < kTexts; ++text) {
        char(&field)[kField] = fieldOf(record, static_cast<Text>(text));
        std::memcpy(field, textAt(static_cast<Text>(text)), lengths_[text]);
        // Clearing the rest of the field restores the trimmed zeros and wipes whatever the record
        // held before.
        std::memset(field + lengths_[text], 0, kField - lengths_[text]);
    }
}

bool ParameterInfoCopy::sameAs(const Record& record) const {
    if (record.id != id_ || record.dataType != dataType_ || record.isRunTime != isRunTime_ ||
        record.minValue != minValue_ || record.maxValue != maxValue_ || record.defaultValue != defaultValue_)
        return false;
    for (int text = kName; text < kTexts; ++text) {
        const char(&field)[kField] = fieldOf(record, static_cast<Text>(text));
        const std::size_t length = lengths_[text];
        // The second comparison rejects a longer text with the same beginning: a stored "ab"
        // matches the first two bytes of "abc", but not the tail.
        if (std::memcmp(field, textAt(static_cast<Text>(text)), length) != 0 ||
            std::memcmp(field + length, kZeros, kField - length) != 0)
            return false;
    }
    return true;
}

SharedParameterInfo shareParameterInfo(const Record& record) {
    const std::size_t hash = hashOf(record);
    Pool& copies = pool();
    std::lock_guard<std::mutex> guard(copies.lock);
    const auto [first, last] = copies.copies.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (!it->second.first->sameAs(record)) continue;
        // lock() gives null when the last holder has let go but its deleter is still waiting for
        // the pool's lock; the search goes on and a fresh copy is filed beside the dying one.
        if (SharedParameterInfo held = it->second.second.lock()) return held;
    }
    SharedParameterInfo made(new ParameterInfoCopy(record),
                             [hash](const ParameterInfoCopy* copy) { releaseCopy(copy, hash); });
    copies.copies.emplace(hash, std::make_pair(made.get(), std::weak_ptr<const ParameterInfoCopy>(made)));
    return made;
}

}  // namespace loom
