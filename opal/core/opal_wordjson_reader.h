#pragma once
// The WordJSON reader: a cursor over a range of words with typed reads that
// apply the interface's implicit conversions, and readers for objects, arrays
// and messages. Reading never copies the message; it only moves positions.
//
// Every count and length taken from the words is compared with the words that
// remain before it moves the position or sizes an allocation. An open object,
// array or message narrows its parent reader's end to its own end, so no read
// through the parent passes the container; closing it (its destructor) moves
// the parent to the container's end and gives back the wider end.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson.h"

namespace opal {
namespace r0main {

class OpalWordJsonObjectReader;
class OpalWordJsonArrayReader;
class OpalWordJsonRequestReader;
class OpalWordJsonResponseReader;

// Throws the malformed-container or malformed-message error for a header
// whose size is 0.
[[noreturn]] void throwZeroSizedValue(uint64_t header);

// getWordJsonValueSize for a value that is skipped: every value takes at
// least its header word, so a container or message header claiming 0 words
// is malformed (skipping it would not move).
inline uint64_t getSkippableValueSize(uint64_t header) {
    const uint64_t size = getWordJsonValueSize(header);
    if (size == 0) throwZeroSizedValue(header);
    return size;
}

class OpalWordJsonReader {
public:
    OpalWordJsonReader() = default;
    OpalWordJsonReader(const uint64_t* begin, const uint64_t* end) : pos_(begin), end_(end) {}

    // Reads the encoded words of an Array, Object or Message value (which must
    // outlive the reader).
    void init(const OpalValue& value);

    const uint64_t* getPosition() const { return pos_; }
    const uint64_t* getEnd() const { return end_; }
    void setPosition(const uint64_t* position) { pos_ = position; }
    size_t remaining() const { return pos_ < end_ ? static_cast<size_t>(end_ - pos_) : 0; }
    bool atEnd() const { return pos_ >= end_; }

    // Typed reads. A refusal throws OpalErrorTypeMismatch and leaves the
    // position at the value; a success leaves it after the value.
    void readU64(uint64_t& out);
    void readS64(int64_t& out);
    void readDouble(double& out);
    void readBool(bool& out);
    void readString(std::string& out, bool isMemberName = false);
    // readString (not a member name) without a copy: the characters as they
    // lie in the words, valid while the words are.
    std::string_view readStringView();
    void readByteArray(std::vector<uint8_t>& out);
    // Into plain or block storage (opal_block_allocator.h).
    template <class Allocator>
    void readU64Array(std::vector<uint64_t, Allocator>& out);
    void readStringArray(std::vector<std::string>& out);

    void readValue(OpalValue& out);
    void readValueAt(OpalValue& out) const;
    void skipValue();
    // A reader over exactly the next value; this reader does not move.
    OpalWordJsonReader readRawValue() const;
    // Reads an Object into the map (cleared first; a later duplicate wins).
    // Afterwards, also after a throw, the position is at the object's end.
    void readObjectToMap(std::map<std::string, OpalValue>& out);

    OpalWordJsonObjectReader beginObject();
    OpalWordJsonArrayReader beginArray();
    OpalWordJsonRequestReader beginRequest();
    OpalWordJsonResponseReader beginResponse();

private:
    friend class OpalWordJsonScope;
    friend class OpalWordJsonRequestReader;

    [[noreturn]] static void throwOutOfData();
    [[noreturn]] static void throwEncodingError(const char* text);
    [[noreturn]] static void throwTypeMismatch(const char* text);
    // The typed reads for every kind; the inline reads above take the common
    // one-word kinds themselves and leave the rest to these.
    void readU64Tagged(uint64_t& out);
    void readStringTagged(std::string& out, bool isMemberName);
    void readValueTagged(OpalValue& out);
    std::string_view readStringViewTagged();
    uint64_t header() const {
        if (pos_ >= end_) throwOutOfData();
        return *pos_;
    }
    void need(uint64_t words) const {
        if (words > remaining()) throwOutOfData();
    }
    // Locates the characters of a String at the position: false when the value
    // is no String, the end error when its words run past the end.
    bool stringAt(const char*& chars, uint64_t& length, uint64_t& words) const;
    // Whether an Object at the position is the "__u8a" form of a ByteArray.
    bool atByteArrayObject() const;
    template <class Allocator>
    void readArrayOfU64(std::vector<uint64_t, Allocator>& out);
    void checkContainer(uint64_t total, const char* exceedsText, const char* malformedText) const;

    const uint64_t* pos_ = nullptr;
    const uint64_t* end_ = nullptr;
};

// Narrows a parent reader to a container or message while it is open.
class OpalWordJsonScope {
public:
    OpalWordJsonScope(OpalWordJsonReader& parent, const uint64_t* end)
        : parent_(&parent), end_(end), outerEnd_(parent.end_) {
        parent.end_ = end;
    }
    OpalWordJsonScope(OpalWordJsonScope&& other) noexcept
        : parent_(other.parent_), end_(other.end_), outerEnd_(other.outerEnd_) {
        other.parent_ = nullptr;
    }
    OpalWordJsonScope& operator=(OpalWordJsonScope&&) = delete;
    ~OpalWordJsonScope() {
        if (!parent_) return;
        parent_->pos_ = end_;
        parent_->end_ = outerEnd_;
    }

    OpalWordJsonReader& parent() const { return *parent_; }
    const uint64_t* end() const { return end_; }

private:
    OpalWordJsonReader* parent_;
    const uint64_t* end_;
    const uint64_t* outerEnd_;
};

class OpalWordJsonObjectReader {
public:
    // Positions the parent reader at the member's value and returns true, or
    // returns false with the parent at the object's end. Every search starts
    // at the first member.
    bool findMember(const OpalPreEncodedKey& key);

    void getMandatoryU64(const OpalPreEncodedKey& key, uint64_t& out);
    void getMandatoryString(const OpalPreEncodedKey& key, std::string& out);
    void getMandatoryU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out);
    void getMandatoryMap(const OpalPreEncodedKey& key, std::map<std::string, OpalValue>& out);
    void getMandatoryS64(const OpalPreEncodedKey& key, int64_t& out);
    // Returns whether the member is present; out is unchanged when it is not.
    bool getOptionalValue(const OpalPreEncodedKey& key, OpalValue& out);

    void getOptionalU64(const OpalPreEncodedKey& key, uint64_t& out, bool& present, uint64_t defaultValue);
    void getOptionalBool(const OpalPreEncodedKey& key, bool& out, bool& present, bool defaultValue);
    void getOptionalString(const OpalPreEncodedKey& key, std::string& out, bool& present,
                           const std::string& defaultValue);
    void getOptionalU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out, bool& present,
                             const std::vector<uint64_t>& defaultValue);
    void getOptionalMap(const OpalPreEncodedKey& key, std::map<std::string, OpalValue>& out, bool& present,
                        const std::map<std::string, OpalValue>& defaultValue);

    OpalWordJsonReader& getReader() const { return scope_.parent(); }
    uint64_t getMemberCount() const { return count_; }
    const uint64_t* getEnd() const { return scope_.end(); }
    const uint64_t* getFirstMember() const { return first_; }

private:
    friend class OpalWordJsonReader;
    OpalWordJsonObjectReader(OpalWordJsonReader& parent, const uint64_t* header, uint64_t total);

    // Whether the words at p, whose first word is the key's, hold the rest of
    // a key of two or three words; words past the object never match.
    bool holdsKeyTail(const uint64_t* p, const OpalPreEncodedKey& key) const;
    // The position after the member at p, each of its name and value skipped
    // by the size its header gives. A member that runs past the object moves
    // the parent to the object's end and throws the end error.
    const uint64_t* skipMember(const uint64_t* p) const;
    [[noreturn]] void throwCutShort() const;
    [[noreturn]] static void throwUnknownMember(const OpalPreEncodedKey& key);
    // getMandatoryU64 once the member is found.
    void readMandatoryU64(const OpalPreEncodedKey& key, uint64_t& out);

    // Reads the found member's value; a type mismatch gets the member's key.
    template <class T, class Read>
    void readMember(const OpalPreEncodedKey& key, T& out, Read read);
    template <class T, class Read>
    void getMandatory(const OpalPreEncodedKey& key, T& out, Read read);
    template <class T, class Read>
    void getOptional(const OpalPreEncodedKey& key, T& out, bool& present, const T& defaultValue, Read read);

    OpalWordJsonScope scope_;
    uint64_t count_;
    const uint64_t* first_;
};

class OpalWordJsonArrayReader {
public:
    OpalWordJsonReader& getReader() const { return scope_.parent(); }
    // The element count, never more than the array's words can hold.
    uint64_t getCount() const { return count_; }
    const uint64_t* getEnd() const { return scope_.end(); }

private:
    friend class OpalWordJsonReader;
    OpalWordJsonArrayReader(OpalWordJsonReader& parent, const uint64_t* header, uint64_t total);

    OpalWordJsonScope scope_;
    uint64_t count_;
};

class OpalWordJsonRequestReader {
public:
    // Copied out of the message when first asked for.
    const std::string& getMethodName() const;
    OpalWordJsonObjectReader& getParams() { return params_; }
    bool isNotification() const { return notification_; }
    const uint64_t* getRequestIdPosition() const { return idPosition_; }
    const uint64_t* getEnd() const { return scope_.end(); }

private:
    friend class OpalWordJsonReader;
    OpalWordJsonRequestReader(OpalWordJsonReader& parent, const uint64_t* header, uint64_t total);
    static std::string_view readMethodName(OpalWordJsonReader& parent, const uint64_t* header);

    // Members close in reverse order: the params object first, then the message.
    OpalWordJsonScope scope_;
    const uint64_t* idPosition_;
    bool notification_;
    // The name's characters in the message, checked when the request opens.
    std::string_view methodNameChars_;
    mutable std::string methodName_;
    mutable bool methodNameCopied_ = false;
    OpalWordJsonObjectReader params_;
};

class OpalWordJsonResponseReader {
public:
    // Word 1; the instance id, the error code and the result or error follow.
    const uint64_t* getRequestIdPosition() const { return idPosition_; }
    const uint64_t* getEnd() const { return scope_.end(); }
    OpalWordJsonReader& getReader() const { return scope_.parent(); }

private:
    friend class OpalWordJsonReader;
    OpalWordJsonResponseReader(OpalWordJsonReader& parent, const uint64_t* header, uint64_t total);

    OpalWordJsonScope scope_;
    const uint64_t* idPosition_;
};

}  // namespace r0main
}  // namespace opal

#include "opal/core/opal_wordjson_reader_inline.h"
