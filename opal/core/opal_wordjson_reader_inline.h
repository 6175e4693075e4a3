#pragma once
// The reader's hot paths, inline: opening objects and requests, finding
// members, and reading the one-word numbers and short strings that make up
// most members. Every other kind, and every error, goes out of line.
// Included by opal_wordjson_reader.h only.

#include "opal/core/opal_copy_chars.h"

namespace opal {
namespace r0main {

// Overwrites a string that already holds as many characters in place.
inline void assignChars(std::string& out, const char* chars, size_t length) {
    if (out.size() == length) {
        copyChars(&out[0], chars, length);
    } else {
        out.assign(chars, length);
    }
}

inline void OpalWordJsonReader::readU64(uint64_t& out) {
    const uint64_t h = header();
    if (wordjson::isInlineU64(h)) {
        out = h;
        ++pos_;
        return;
    }
    readU64Tagged(out);
}

// A short string read into a string or value that already holds as many
// characters (a buffer reused for the same member of the next message) is
// copied in place, and the position moves first: the copy cannot fail then,
// and the position is not reloaded after the characters are stored.
inline void OpalWordJsonReader::readString(std::string& out, bool isMemberName) {
    const uint64_t h = header();
    if (wordjson::isOneWordString(h)) {
        const char* chars = reinterpret_cast<const char*>(pos_) + 1;
        ++pos_;
        assignChars(out, chars, h & 7);
        return;
    }
    if (!wordjson::isShortString(h)) {
        readStringTagged(out, isMemberName);
        return;
    }
    const uint64_t* const at = pos_;
    const uint64_t length = h & 0xFF;
    const uint64_t words = wordjson::shortStringWords(h);
    if (words > static_cast<uint64_t>(end_ - at)) throwOutOfData();
    const char* chars = reinterpret_cast<const char*>(at) + 1;
    if (out.size() == length) {
        pos_ = at + words;
        copyChars(&out[0], chars, length);
    } else {
        out.assign(chars, length);
        pos_ = at + words;
    }
}

inline std::string_view OpalWordJsonReader::readStringView() {
    const uint64_t h = header();
    if (!wordjson::isShortString(h)) return readStringViewTagged();
    const uint64_t words = wordjson::shortStringWords(h);
    if (words > static_cast<uint64_t>(end_ - pos_)) throwOutOfData();
    const std::string_view chars(reinterpret_cast<const char*>(pos_) + 1, h & 0xFF);
    pos_ += words;
    return chars;
}

inline void OpalWordJsonReader::readValue(OpalValue& out) {
    const uint64_t h = header();
    if (wordjson::isInlineU64(h)) {
        ++pos_;
        out.setU64(h);
        return;
    }
    if (wordjson::topByte(h) == 0xC0 && pos_ + 1 != end_) {  // a NumberU64 of two words
        const uint64_t value = pos_[1];
        pos_ += 2;
        out.setU64(value);
        return;
    }
    if (!wordjson::isShortString(h)) {
        readValueTagged(out);
        return;
    }
    const uint64_t* const at = pos_;
    const uint64_t length = h & 0xFF;
    const uint64_t words = wordjson::shortStringWords(h);
    if (words > static_cast<uint64_t>(end_ - at)) throwOutOfData();
    const char* chars = reinterpret_cast<const char*>(at) + 1;
    if (out.getPayload().size() == length) {
        pos_ = at + words;
        out.setString(chars, length);
    } else {
        out.setString(chars, length);
        pos_ = at + words;
    }
}

inline void OpalWordJsonReader::checkContainer(uint64_t total, const char* exceedsText,
                                               const char* malformedText) const {
    const size_t left = remaining();
    if (left < 2) throwOutOfData();
    if (total > left) throwEncodingError(exceedsText);
    if (total < 2) throwEncodingError(malformedText);
}

inline OpalWordJsonObjectReader OpalWordJsonReader::beginObject() {
    const uint64_t h = header();
    if (wordjson::topNibble(h) != 0xB) throwTypeMismatch("Expected object.");
    const uint64_t total = h & wordjson::kLow60;
    checkContainer(total, "Object length exceeds data length.", "Malformatted object.");
    return OpalWordJsonObjectReader(*this, pos_, total);
}

inline OpalWordJsonRequestReader OpalWordJsonReader::beginRequest() {
    const size_t left = remaining();
    if (left < 4) throwOutOfData();
    const uint64_t h = *pos_;
    if (wordjson::topByte(h) != 0xE0 && wordjson::topByte(h) != 0xE1) throwTypeMismatch("Expected request.");
    if (((h >> 48) & 0xFF) != 0x20) throwEncodingError("Unrecognised JSON-RPC version");
    const uint64_t total = h & wordjson::kLow48;
    if (total > left) throwEncodingError("Request length exceeds data length.");
    if (total < 4) throwEncodingError("Malformatted request.");
    return OpalWordJsonRequestReader(*this, pos_, total);
}

inline OpalWordJsonObjectReader::OpalWordJsonObjectReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                          uint64_t total)
    : scope_(parent, header + total), count_(header[1]), first_(header + 2) {
    parent.setPosition(first_);
}

inline std::string_view OpalWordJsonRequestReader::readMethodName(OpalWordJsonReader& parent,
                                                                  const uint64_t* header) {
    parent.setPosition(header + 3);
    return parent.readStringView();
}

inline OpalWordJsonRequestReader::OpalWordJsonRequestReader(OpalWordJsonReader& parent,
                                                            const uint64_t* header, uint64_t total)
    : scope_(parent, header + total),
      idPosition_(header + 1),
      notification_(wordjson::topByte(*header) == 0xE1),
      methodNameChars_(readMethodName(parent, header)),
      params_(parent.beginObject()) {}

inline const std::string& OpalWordJsonRequestReader::getMethodName() const {
    if (!methodNameCopied_) {
        methodName_.assign(methodNameChars_.data(), methodNameChars_.size());
        methodNameCopied_ = true;
    }
    return methodName_;
}

// Every search starts at the first member. A member of a one-word name and a
// one-word number, Array or Object is skipped here; any other member, and
// every fault, by skipMember.
inline bool OpalWordJsonObjectReader::findMember(const OpalPreEncodedKey& key) {
    const uint64_t* const end = scope_.end();
    const uint64_t firstWord = key.word(0);
    const uint64_t* p = first_;
    while (p != end) {
        const uint64_t name = *p;
        if (name == firstWord && (key.wordCount() == 1 || holdsKeyTail(p, key))) {
            scope_.parent().setPosition(p + key.wordCount());
            return true;
        }
        if (wordjson::isOneWordString(name) && p + 1 != end) {
            const uint64_t value = p[1];
            if (wordjson::isInlineNumber(value)) {
                p += 2;
                continue;
            }
            const uint64_t size = value & wordjson::kLow56;
            if (wordjson::isContainer(value) && size != 0 && size < static_cast<uint64_t>(end - p)) {
                p += 1 + size;
                continue;
            }
        }
        p = skipMember(p);
    }
    scope_.parent().setPosition(end);
    return false;
}

// The one-word numbers are read here; every other kind, and the member's
// context on a type mismatch, out of line.
inline void OpalWordJsonObjectReader::getMandatoryU64(const OpalPreEncodedKey& key, uint64_t& out) {
    if (!findMember(key)) throwUnknownMember(key);
    OpalWordJsonReader& reader = scope_.parent();
    const uint64_t* p = reader.getPosition();
    if (p != reader.getEnd()) {
        if (wordjson::isInlineU64(*p)) {
            out = *p;
            reader.setPosition(p + 1);
            return;
        }
    }
    readMandatoryU64(key, out);
}

}  // namespace r0main
}  // namespace opal
