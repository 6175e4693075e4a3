// An in-memory JSON value: nine type codes, typed and range-checked
// accessors, object members kept in byte-wise key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace loom {

// A tagged union that owns its content: type_ says which payload_ member is valid, and strings,
// objects and arrays are heap objects deleted with the value. Copies are deep, and moves leave the
// source Null. References and iterators handed out point into the payload and do not outlive it.
class JSONValue {
public:
    // typeName() uses the codes as table indexes, so the two must change together. True and False
    // are types of their own and, like Null, carry no payload.
    enum Type : uint32_t {
        String = 0,
        UnsignedInteger = 1,
        SignedInteger = 2,  // negative values only
        FloatingPoint = 3,
        Object = 4,
        Array = 5,
        True = 6,
        False = 7,
        Null = 8,
    };

    using ObjectMap = std::map<std::string, JSONValue>;
    using ArrayVector = std::vector<JSONValue>;

    // Declared here and defined after the class; they share the base SerializationException, so
    // one handler can catch them all.
    class SerializationException;
    class WrongType;
    class OutOfRange;
    class Overflow;
    class Underflow;

    JSONValue() noexcept : type_(Null) { payload_.u = 0; }
    // Needed for string literals: without it, a pointer would convert to bool in preference to
    // std::string.
    JSONValue(const char* text);
    JSONValue(const std::string& text);
    JSONValue(std::string&& text);
    JSONValue(uint64_t value) noexcept;
    // The 32-bit overloads give a plain literal such as 5 an exact match; without them the call
    // would be ambiguous between the wider integers, double and bool.
    JSONValue(uint32_t value) noexcept : JSONValue(static_cast<uint64_t>(value)) {}
    JSONValue(int64_t value) noexcept;
    JSONValue(int32_t value) noexcept : JSONValue(static_cast<int64_t>(value)) {}
    JSONValue(double value) noexcept;
    JSONValue(bool value) noexcept : type_(value ? True : False) { payload_.u = 0; }

    JSONValue(const JSONValue& other);
    // Being noexcept lets std::vector move its elements when it grows; otherwise it would copy
    // whole subtrees.
    JSONValue(JSONValue&& other) noexcept;
    JSONValue& operator=(const JSONValue& other);
    JSONValue& operator=(JSONValue&& other) noexcept;
    ~JSONValue();

    static JSONValue makeObject();
    static JSONValue makeArray(std::size_t count = 0);

    Type getType() const noexcept { return type_; }
    static const char* typeName(uint32_t type) noexcept;

    const std::string& getString() const;
    bool getBool() const;
    uint64_t getU64() const;
    uint32_t getU32() const;
    uint16_t getU16() const;
    uint8_t getU8() const;
    int64_t getS64() const;
    int32_t getS32() const;
    int16_t getS16() const;
    int8_t getS8() const;
    double getDouble() const;

    // Objects.
    ObjectMap::const_iterator objectBegin() const;
    ObjectMap::const_iterator objectEnd() const;
    ObjectMap::iterator objectBegin();
    ObjectMap::iterator objectEnd();
    std::size_t objectSize() const;
    const JSONValue& get(const std::string& key) const;
    bool hasKey(const char* key) const;
    bool hasKey(const std::string& key) const;
    JSONValue& member(const char* key);
    JSONValue& member(const std::string& key);
    std::pair<ObjectMap::iterator, bool> insert(const std::string& key, const JSONValue& value);

    // Arrays.
    const ArrayVector& getArray() const;
    ArrayVector::const_iterator arrayBegin() const;
    ArrayVector::const_iterator arrayEnd() const;
    ArrayVector::iterator arrayBegin();
    ArrayVector::iterator arrayEnd();
    std::size_t arraySize() const;
    const JSONValue& at(std::size_t index) const;
    JSONValue& at(std::size_t index);
    JSONValue& append(const JSONValue& value);
    JSONValue& append(JSONValue&& value);

    // Equality with plain values and with another value.
    bool operator==(const char* text) const;
    bool operator==(uint64_t value) const;
    bool operator==(int64_t value) const;
    bool operator==(double value) const;
    // With a String or an integer on the right, a left-hand value of another kind throws
    // WrongType, whereas the overloads for plain values answer false.
    bool operator==(const JSONValue& other) const;

private:
    void expectType(Type expected) const;
    void expectInteger() const;
    ObjectMap& objectMap();
    const ObjectMap& objectMap() const;
    ArrayVector& arrayVector();
    const ArrayVector& arrayVector() const;
    void release() noexcept;
    bool equalsInteger(const JSONValue& right) const;
    bool equalsFloatingPoint(const JSONValue& right) const;
    // Relies on operator== for the check that this value is an Object; equalsArray() likewise
    // needs both sides to be Arrays.
    bool equalsObject(const JSONValue& right) const;
    bool equalsArray(const JSONValue& right) const;

    // Changed only together with payload_, since release() deletes whatever the pair describes.
    Type type_;
    // `u` is set to 0 for types without a payload. Copying the union copies pointers, not what
    // they point to, so the copy constructor has to allocate afterwards.
    union Payload {
        std::string* string;
        uint64_t u;
        int64_t s;
        double d;
        ObjectMap* object;
        ArrayVector* array;
    } payload_;
};

// Every misuse of a value, and every failure of the serializers built on it.
class JSONValue::SerializationException : public std::exception {
public:
    // The text is complete when the exception is made; what() points into it and is valid as long
    // as the exception lives.
    explicit SerializationException(std::string message) : message_(std::move(message)) {}
    ~SerializationException() override = default;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class JSONValue::WrongType : public JSONValue::SerializationException {
public:
    // Takes Type codes. The expected one is UnsignedInteger for every integer accessor, True for
    // getBool(), and FloatingPoint for getDouble(), even when the value is an integer that no
    // double holds exactly.
    WrongType(int32_t expected, int32_t actual);
    int32_t expected() const { return expected_; }
    int32_t actual() const { return actual_; }

private:
    int32_t expected_;
    int32_t actual_;
};

// Thrown for a missing object key as well as for an array index at or past the size.
class JSONValue::OutOfRange : public JSONValue::SerializationException {
public:
    explicit OutOfRange(const std::string& key);
    OutOfRange(std::size_t index, std::size_t size);
};

// Both carry the offending value, whether the target type is signed and the
// target width in bytes (1, 2, 4 or 8).
class JSONValue::Overflow : public JSONValue::SerializationException {
public:
    Overflow(uint64_t value, bool isSigned, unsigned widthBytes);
};

// Also covers negative values asked for as unsigned: -1 read through getU8() gives Underflow(-1,
// false, 1).
class JSONValue::Underflow : public JSONValue::SerializationException {
public:
    Underflow(int64_t value, bool isSigned, unsigned widthBytes);
};

}  // namespace loom
