/*
 * Builds, copies, reads and changes a tagged tree of values, where strings, objects and arrays sit
 * on the heap and belong to one value. Constructors fold whole numbers into one integer form,
 * UnsignedInteger from zero up and SignedInteger below, and the getters depend on that split to
 * choose between overflow and underflow. Accessors check the type tag before they touch the
 * payload and throw WrongType on a mismatch. Tag and payload change together, so that release()
 * knows what to delete.
 */
#include "framework/json/json_value.h"

#include <cmath>
#include <limits>

namespace loom {

namespace {

// Both powers are exact as doubles, whereas the largest uint64_t, 18446744073709551615, would
// round up to the first. Upper bounds are therefore tested with <, and the lower bound -2^63 with
// >=.
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr double kTwoPow63 = 9223372036854775808.0;

}  // namespace

JSONValue::JSONValue(const char* text) : type_(String) {
    payload_.string = new std::string(text);
}
JSONValue::JSONValue(const std::string& text) : type_(String) {
    payload_.string = new std::string(text);
}
JSONValue::JSONValue(std::string&& text) : type_(String) {
    payload_.string = new std::string(std::move(text));
}

JSONValue::JSONValue(uint64_t value) noexcept : type_(UnsignedInteger) {
    payload_.u = value;
}

// Zero and above become UnsignedInteger, so 5 has the same type and payload whether it came in
// signed or unsigned; equalsInteger() compares types and relies on this.
JSONValue::JSONValue(int64_t value) noexcept {
    if (value < 0) {
        type_ = SignedInteger;
        payload_.s = value;
    } else {
        type_ = UnsignedInteger;
        payload_.u = static_cast<uint64_t>(value);
    }
}

// 3.0 becomes UnsignedInteger 3, -2.0 becomes SignedInteger -2, and 0.5 or 1e20 stays
// FloatingPoint. Negative zero passes value >= 0 and is kept as plain 0.
JSONValue::JSONValue(double value) noexcept {
    // Whole numbers within the integer ranges are kept as integers; NaN fails
    // every comparison below and stays floating point.
    if (std::trunc(value) == value && value >= 0 && value < kTwoPow64) {
        // The range test has to come before the cast, because casting a double outside the
        // target's range is undefined.
        type_ = UnsignedInteger;
        payload_.u = static_cast<uint64_t>(value);
    } else if (std::trunc(value) == value && value < 0 && value >= -kTwoPow63) {
        type_ = SignedInteger;
        payload_.s = static_cast<int64_t>(value);
    } else {
        type_ = FloatingPoint;
        payload_.d = value;
    }
}

// Starts with the source's payload bits, then gives heap types a copy of their own; without that,
// both destructors would delete the same object. Copying a container copies its whole subtree. If
// an allocation throws, this value's destructor does not run, so the source keeps its payload.
JSONValue::JSONValue(const JSONValue& other) : type_(other.type_), payload_(other.payload_) {
    switch (type_) {
        case String:
            payload_.string = new std::string(*other.payload_.string);
            break;
        case Object:
            payload_.object = new ObjectMap(*other.payload_.object);
            break;
        case Array:
            payload_.array = new ArrayVector(*other.payload_.array);
            break;
        default:
            break;
    }
}

// Takes over the payload and leaves `other` Null, so its destructor has nothing to free.
JSONValue::JSONValue(JSONValue&& other) noexcept : type_(other.type_), payload_(other.payload_) {
    other.type_ = Null;
    other.payload_.u = 0;
}

JSONValue& JSONValue::operator=(const JSONValue& other) {
    if (this != &other) {
        // Copying first means that a failed allocation leaves this value as it was, and that a
        // source inside this value's own tree is duplicated before the tree goes.
        JSONValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
    if (this != &other) {
        // The old payload may contain `other`; detach it before releasing.
        JSONValue old;
        old.type_ = type_;
        old.payload_ = payload_;
        type_ = other.type_;
        payload_ = other.payload_;
        other.type_ = Null;
        // `old` dies at the end of this block and frees the former payload. For v =
        // std::move(v.at(0)), the element has already handed over its content and turned Null when
        // its array is deleted.
        other.payload_.u = 0;
    }
    return *this;
}

JSONValue::~JSONValue() {
    release();
}

// Deleting a container destroys its elements, which call release() in turn, so stack use grows
// with nesting. Ending as Null makes a second call harmless.
void JSONValue::release() noexcept {
    switch (type_) {
        case String:
            delete payload_.string;
            break;
        case Object:
            delete payload_.object;
            break;
        case Array:
            delete payload_.array;
            break;
        default:
            break;
    }
    type_ = Null;
    payload_.u = 0;
}

JSONValue JSONValue::makeObject() {
    JSONValue value;
    value.payload_.object = new ObjectMap();
    // Set after the allocation: if new throws, `value` is still Null and its destructor deletes
    // nothing.
    value.type_ = Object;
    return value;
}

// Makes `count` Null elements, to be filled through at(); with 0 the array starts empty, ready for
// append().
JSONValue JSONValue::makeArray(std::size_t count) {
    JSONValue value;
    value.payload_.array = new ArrayVector(count);
    value.type_ = Array;
    return value;
}

// The table is indexed by the Type codes, so its order must follow the enum. Both integer codes
// read "integer", and a code of 9 or more gives "invalid".
const char* JSONValue::typeName(uint32_t type) noexcept {
    static const char* const kTypeNames[] = {
        "string", "integer", "integer", "floating point", "object", "array", "true", "false", "null"};
    return type < sizeof(kTypeNames) / sizeof(kTypeNames[0]) ? kTypeNames[type] : "invalid";
}

void JSONValue::expectType(Type expected) const {
    if (type_ != expected) throw WrongType(expected, type_);
}

// Either integer code will do; a mismatch is reported with UnsignedInteger as the expected type.
void JSONValue::expectInteger() const {
    if (type_ != UnsignedInteger && type_ != SignedInteger) throw WrongType(UnsignedInteger, type_);
}

const std::string& JSONValue::getString() const {
    expectType(String);
    return *payload_.string;
}

bool JSONValue::getBool() const {
    if (type_ != True && type_ != False) throw WrongType(True, type_);
    return type_ == True;
}

namespace {

// Narrows only after the check: 300 for uint8_t exceeds 255 and throws Overflow with width 1,
// while 255 passes.
template <typename T>
T unsignedInRange(uint64_t value) {
    if (value > std::numeric_limits<T>::max()) throw JSONValue::Overflow(value, false, sizeof(T));
    return static_cast<T>(value);
}

}  // namespace

// A SignedInteger is negative by construction, so it lies below the range of every unsigned target
// and needs no comparison.
uint64_t JSONValue::getU64() const {
    expectInteger();
    if (type_ == SignedInteger) throw Underflow(payload_.s, false, 8);
    return payload_.u;
}

uint32_t JSONValue::getU32() const {
    expectInteger();
    if (type_ == SignedInteger) throw Underflow(payload_.s, false, 4);
    return unsignedInRange<uint32_t>(payload_.u);
}

uint16_t JSONValue::getU16() const {
    expectInteger();
    if (type_ == SignedInteger) throw Underflow(payload_.s, false, 2);
    return unsignedInRange<uint16_t>(payload_.u);
}

uint8_t JSONValue::getU8() const {
    expectInteger();
    if (type_ == SignedInteger) throw Underflow(payload_.s, false, 1);
    return unsignedInRange<uint8_t>(payload_.u);
}

namespace {

// `type` tells which of u and s is meaningful; the callers pass both views of the payload. For
// int8_t, 200 as UnsignedInteger exceeds 127 and throws Overflow, and -129 is below -128 and
// throws Underflow.
template <typename T>
T signedInRange(JSONValue::Type type, uint64_t u, int64_t s) {
    if (type == JSONValue::UnsignedInteger) {
        if (u > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            throw JSONValue::Overflow(u, true, sizeof(T));
        return static_cast<T>(u);
    }
    if (s < std::numeric_limits<T>::min()) throw JSONValue::Underflow(s, true, sizeof(T));
    return static_cast<T>(s);
}

}  // namespace

int64_t JSONValue::getS64() const {
    expectInteger();
    return signedInRange<int64_t>(type_, payload_.u, payload_.s);
}

int32_t JSONValue::getS32() const {
    expectInteger();
    return signedInRange<int32_t>(type_, payload_.u, payload_.s);
}

int16_t JSONValue::getS16() const {
    expectInteger();
    return signedInRange<int16_t>(type_, payload_.u, payload_.s);
}

int8_t JSONValue::getS8() const {
    expectInteger();
    return signedInRange<int8_t>(type_, payload_.u, payload_.s);
}

// Integers convert only if a double holds them exactly, which is checked by casting back.
// 9007199254740993 rounds to 9007199254740992, differs, and ends in WrongType.
double JSONValue::getDouble() const {
    if (type_ == FloatingPoint) return payload_.d;
    if (type_ == UnsignedInteger) {
        const double d = static_cast<double>(payload_.u);
        // The largest uint64_t rounds up to 2^64, which does not fit when cast back; testing the
        // bound first keeps the cast defined.
        if (d < kTwoPow64 && static_cast<uint64_t>(d) == payload_.u) return d;
    } else if (type_ == SignedInteger) {
        const double d = static_cast<double>(payload_.s);
        if (d >= -kTwoPow63 && static_cast<int64_t>(d) == payload_.s) return d;
    }
    throw WrongType(FloatingPoint, type_);
}

JSONValue::ObjectMap& JSONValue::objectMap() {
    expectType(Object);
    return *payload_.object;
}

const JSONValue::ObjectMap& JSONValue::objectMap() const {
    expectType(Object);
    return *payload_.object;
}

JSONValue::ObjectMap::const_iterator JSONValue::objectBegin() const {
    return objectMap().begin();
}
JSONValue::ObjectMap::const_iterator JSONValue::objectEnd() const {
    return objectMap().end();
}
JSONValue::ObjectMap::iterator JSONValue::objectBegin() {
    return objectMap().begin();
}
JSONValue::ObjectMap::iterator JSONValue::objectEnd() {
    return objectMap().end();
}
std::size_t JSONValue::objectSize() const {
    return objectMap().size();
}

// Looks up without inserting: a missing key throws OutOfRange, where member() would add it.
const JSONValue& JSONValue::get(const std::string& key) const {
    const ObjectMap& map = objectMap();
    auto it = map.find(key);
    if (it == map.end()) throw OutOfRange(key);
    return it->second;
}

bool JSONValue::hasKey(const char* key) const {
    return hasKey(std::string(key));
}
bool JSONValue::hasKey(const std::string& key) const {
    return objectMap().count(key) != 0;
}

JSONValue& JSONValue::member(const char* key) {
    return member(std::string(key));
}
// A missing key is added with a Null value, so this also serves for writing. The value must
// already be an Object: Null is not turned into one but throws WrongType.
JSONValue& JSONValue::member(const std::string& key) {
    return objectMap()[key];
}

// An existing key keeps its old value; the returned iterator then points at that entry and the
// bool is false.
std::pair<JSONValue::ObjectMap::iterator, bool> JSONValue::insert(const std::string& key,
                                                                  const JSONValue& value) {
    return objectMap().emplace(key, value);
}

JSONValue::ArrayVector& JSONValue::arrayVector() {
    expectType(Array);
    return *payload_.array;
}

const JSONValue::ArrayVector& JSONValue::arrayVector() const {
    expectType(Array);
    return *payload_.array;
}

const JSONValue::ArrayVector& JSONValue::getArray() const {
    return arrayVector();
}
JSONValue::ArrayVector::const_iterator JSONValue::arrayBegin() const {
    return arrayVector().begin();
}
JSONValue::ArrayVector::const_iterator JSONValue::arrayEnd() const {
    return arrayVector().end();
}
JSONValue::ArrayVector::iterator JSONValue::arrayBegin() {
    return arrayVector().begin();
}
JSONValue::ArrayVector::iterator JSONValue::arrayEnd() {
    return arrayVector().end();
}
std::size_t JSONValue::arraySize() const {
    return arrayVector().size();
}

const JSONValue& JSONValue::at(std::size_t index) const {
    const ArrayVector& elements = arrayVector();
    if (index >= elements.size()) throw OutOfRange(index, elements.size());
    return elements[index];
}

JSONValue& JSONValue::at(std::size_t index) {
    ArrayVector& elements = arrayVector();
    if (index >= elements.size()) throw OutOfRange(index, elements.size());
    return elements[index];
}

// Returns this value, so calls can be chained. Growth may move the elements, which ends references
// and iterators obtained earlier.
JSONValue& JSONValue::append(const JSONValue& value) {
    arrayVector().push_back(value);
    return *this;
}

JSONValue& JSONValue::append(JSONValue&& value) {
    arrayVector().push_back(std::move(value));
    return *this;
}

}  // namespace loom
