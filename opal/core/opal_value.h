#pragma once
// The variant value of the Opal interface. Scalars live in one number word,
// texts and byte or word arrays in an owned byte payload; Arrays, Objects and
// Messages are not decoded but keep their encoded WordJSON words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_copy_chars.h"

namespace opal {
namespace r0main {

class OpalWordJsonReader;

class OpalValue {
public:
    // The same numbers identify the type of an encoded value.
    enum Type : uint32_t {
        Null = 0,
        Boolean = 1,
        NumberU64 = 2,
        NumberS64 = 3,
        NumberDouble = 4,
        String = 5,
        ByteArray = 6,
        U64Array = 7,
        Array = 8,
        Object = 9,
        Message = 10,
    };

    OpalValue() = default;
    // Reads one value and moves the reader past it.
    explicit OpalValue(OpalWordJsonReader& reader);
    // Reads the value at the reader's position through a copy; the reader stays.
    explicit OpalValue(const OpalWordJsonReader& reader);

    static OpalValue fromBool(bool value);
    static OpalValue fromU64(uint64_t value);
    static OpalValue fromS64(int64_t value);
    static OpalValue fromDouble(double value);
    static OpalValue fromString(std::string text);
    static OpalValue fromByteArray(const std::vector<uint8_t>& bytes);
    static OpalValue fromU64Array(const std::vector<uint64_t>& words);
    // The same in place: type and payload are replaced.
    void setU64Array(const std::vector<uint64_t>& words);
    void setByteArray(const uint8_t* bytes, size_t length);

    // Setting a scalar or text replaces type, number and payload.
    void setNull() { assign(Null, 0); }
    void setBool(bool value) { assign(Boolean, value ? 1 : 0); }
    void setU64(uint64_t value) { assign(NumberU64, value); }
    void setS64(int64_t value) { assign(NumberS64, static_cast<uint64_t>(value)); }
    void setDouble(double value);
    void setString(std::string text) {
        assign(String, 0);
        payload_ = std::move(text);
    }
    // A payload that already holds as many bytes is overwritten in place.
    void setString(const char* chars, size_t length) {
        type_ = String;
        number_ = 0;
        if (payload_.size() != length) {
            payload_.assign(chars, length);
        } else if (length) {
            copyChars(&payload_[0], chars, length);
        }
    }

    // "Null" .. "Message" for 0 to 10, "(invalid type)" otherwise.
    static const char* typeName(uint32_t type);

    Type getType() const { return type_; }
    // The raw number word (Boolean, integers, the bits of a double).
    uint64_t getNumberWord() const { return number_; }
    const std::string& getPayload() const { return payload_; }

    // Strict conversions: a value of another kind throws OpalErrorTypeMismatch.
    bool getAsBool() const;
    uint64_t getAsU64() const;
    int64_t getAsS64() const;
    double getAsDouble() const;
    const std::string& getAsString() const;
    std::vector<uint8_t> getAsByteArray(size_t maxSize) const;
    std::vector<uint64_t> getAsU64Array() const;
    const uint64_t* getWordJsonDataForObjectOrArray(size_t& wordCount) const;

    // Stores encoded Array, Object or Message words; the type follows from the
    // first word.
    void setWordJsonDataForObjectOrArray(const uint64_t* words, size_t count);

    // The value as JSON text in one of the five forms of the JSON text
    // printers (defined with them, in zrk_opal_json).
    std::string toJsonText(unsigned format) const;

    // Lenient conversions that never throw.
    std::vector<uint64_t> toDataWords() const;
    uint64_t toU64() const;
    bool toBool() const;

private:
    OpalValue(Type type, uint64_t number) : type_(type), number_(number) {}
    OpalValue(Type type, std::string payload) : type_(type), payload_(std::move(payload)) {}
    [[noreturn]] void refuse(const char* targetName) const;
    void assign(Type type, uint64_t number) {
        type_ = type;
        number_ = number;
        if (!payload_.empty()) payload_.clear();  // no store (that may alias anything) when empty
    }

    Type type_ = Null;
    uint64_t number_ = 0;
    std::string payload_;
};

// The text's length in bytes, then its bytes eight to a word, lowest byte
// first, the last word padded with zero bytes.
std::vector<uint64_t> packStringWords(const std::string& text);

}  // namespace r0main
}  // namespace opal
