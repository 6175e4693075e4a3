// Equality of a value with plain values and with another value. The rule is
// chosen by the right-hand type first, as the accessors it uses may refuse the
// left-hand value.
#include "framework/json/json_value.h"

#include <cmath>
#include <cstring>

namespace loom {

namespace {

// 2^64 bounds unsigned values from above, itself excluded; -2^63 is the lowest signed value,
// itself included.
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr double kTwoPow63 = 9223372036854775808.0;

}  // namespace

bool JSONValue::operator==(const char* text) const {
    return type_ == String && std::strcmp(payload_.string->c_str(), text) == 0;
}

bool JSONValue::operator==(uint64_t value) const {
    return type_ == UnsignedInteger && payload_.u == value;
}

// Non-negative values are stored as UnsignedInteger, so -5 is compared in the signed branch and 5
// in the unsigned one. The value >= 0 test keeps -1 from matching 18446744073709551615 after the
// cast.
bool JSONValue::operator==(int64_t value) const {
    if (type_ == SignedInteger) return payload_.s == value;
    return type_ == UnsignedInteger && value >= 0 && payload_.u == static_cast<uint64_t>(value);
}

// Follows the double constructor: 3.0 equals the integer 3, while 0.5 equals no integer. NaN and
// the infinities are unequal to every integer as well.
bool JSONValue::operator==(double value) const {
    if (type_ == FloatingPoint) return payload_.d == value;
    if (type_ != UnsignedInteger && type_ != SignedInteger) return false;
    if (std::trunc(value) != value) return false;
    if (value >= 0 && value < kTwoPow64)
        return type_ == UnsignedInteger && payload_.u == static_cast<uint64_t>(value);
    if (value < 0 && value >= -kTwoPow63)
        return type_ == SignedInteger && payload_.s == static_cast<int64_t>(value);
    return false;
}

// Comparing the raw 64 bits serves both integer types. The types must match too, as -1 and
// 18446744073709551615 have the same bits.
bool JSONValue::equalsInteger(const JSONValue& right) const {
    expectInteger();
    return type_ == right.type_ && payload_.u == right.payload_.u;
}

// A left-hand value that is no number gives false here instead of throwing.
bool JSONValue::equalsFloatingPoint(const JSONValue& right) const {
    return (type_ == FloatingPoint || type_ == UnsignedInteger || type_ == SignedInteger) &&
           *this == right.payload_.d;
}

// Both maps are sorted by key, so equal objects yield their members in step; the equal sizes keep
// `r` from running past the end.
bool JSONValue::equalsObject(const JSONValue& right) const {
    if (right.type_ != Object || payload_.object->size() != right.payload_.object->size()) return false;
    auto r = right.payload_.object->begin();
    for (const auto& [key, value] : *payload_.object) {
        if (key != r->first || !(value == r->second)) return false;
        ++r;
    }
    return true;
}

bool JSONValue::equalsArray(const JSONValue& right) const {
    return *payload_.array == *right.payload_.array;
}

bool JSONValue::operator==(const JSONValue& right) const {
    switch (right.type_) {
        case String:
            return getString() == *right.payload_.string;
        case UnsignedInteger:
        case SignedInteger:
            return equalsInteger(right);
        case FloatingPoint:
            return equalsFloatingPoint(right);
        default:
            break;
    }
    if (type_ == Object) return equalsObject(right);
    if (type_ == Array && right.type_ == Array) return equalsArray(right);
    // Reached with no payload left to compare: True equals True and Null equals Null, and
    // differing types are unequal.
    return type_ == right.type_;
}

}  // namespace loom
