/*
 * Gives the serializers their typed front. Each field overload ends in handleField, which stores
 * the variable, overwrites it with the saved value or compares the two, as the template argument
 * Op decides at compile time. The position in the JSON tree is kept by the base class, so fields
 * must be visited in the same array order as on save, while object members are found by name.
 */
#include "framework/checkpoint/json_serialization.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

namespace cp {

using loom::JSONValue;

namespace {

// The value a field stores on save.
template <typename T>
JSONValue toJSON(T value) {
    // These types are handed over as they are; narrower integers are widened to 64 bits with their
    // sign kept, so an int8_t of -5 becomes an int64_t of -5 and a uint8_t of 200 a uint64_t of
    // 200.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, uint64_t> || std::is_same_v<T, int64_t>) {
        return JSONValue(value);
    } else if constexpr (std::is_signed_v<T>) {
        return JSONValue(static_cast<int64_t>(value));
    } else {
        return JSONValue(static_cast<uint64_t>(value));
    }
}

// The saved value converted to the field's type; the accessors refuse other
// kinds and out-of-range values.
void fromJSON(const JSONValue& saved, uint8_t& out) {
    out = saved.getU8();
}
void fromJSON(const JSONValue& saved, uint16_t& out) {
    out = saved.getU16();
}
void fromJSON(const JSONValue& saved, uint32_t& out) {
    out = saved.getU32();
}
void fromJSON(const JSONValue& saved, uint64_t& out) {
    out = saved.getU64();
}
void fromJSON(const JSONValue& saved, int8_t& out) {
    out = saved.getS8();
}
void fromJSON(const JSONValue& saved, int16_t& out) {
    out = saved.getS16();
}
void fromJSON(const JSONValue& saved, int32_t& out) {
    out = saved.getS32();
}
void fromJSON(const JSONValue& saved, int64_t& out) {
    out = saved.getS64();
}
void fromJSON(const JSONValue& saved, double& out) {
    out = saved.getDouble();
}
void fromJSON(const JSONValue& saved, bool& out) {
    out = saved.getBool();
}
void fromJSON(const JSONValue& saved, std::string& out) {
    out = saved.getString();
}

// The caller's variable; a bool is any byte, non-zero meaning true.
template <typename T>
T load(const T* variable) {
    return *variable;
}

// Reading a bool whose byte is neither 0 nor 1 is undefined, so the byte is copied out and tested.
// A byte of 2 loads as true and equals a saved true.
template <>
bool load(const bool* variable) {
    unsigned char byte = 0;
    std::memcpy(&byte, variable, 1);
    return byte != 0;
}

// How a compare message shows a value.
template <typename T>
std::string describe(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, double>) {
        char text[32];
        // %g keeps six significant digits, so 1.0000001 and 1.0000002 are both shown as "1"
        // although the comparison tells them apart.
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else {
        // Small integers are promoted to int here, so a uint8_t of 65 shows as "65" and not as a
        // character.
        return std::to_string(value);
    }
}

}  // namespace

template <Operation Op>
JSONSerialization<Op>::JSONSerialization(Callback* callback, JSONValue value)
    : JSONSerializationBase(callback, std::move(value), Op == COMPARE) {}

template <Operation Op>
JSONSerialization<Op>::JSONSerialization(Callback* callback) : JSONSerializationBase(callback) {}

template <Operation Op>
template <typename T>
void JSONSerialization<Op>::handleField(const char* name, T* variable) {
    if constexpr (Op == SAVE) {
        store(name, toJSON(load(variable)));
    } else {
        // The conversion goes into a local first, so a refused value throws before the caller's
        // variable is touched.
        T saved{};
        fromJSON(nextSaved(name), saved);
        if constexpr (Op == RESTORE) {
            *variable = std::move(saved);
        } else if (!(saved == load(variable))) {
            // A difference does not throw: the comparison goes on, and one pass can report
            // several.
            reportDifference(name, describe(saved), describe(load(variable)));
        }
    }
}

// Virtual functions cannot be templates, so the macro writes one overload per type, each
// forwarding to handleField.
#define ZRK_JSON_FIELD(T)                                           \
    template <Operation Op>                                         \
    void JSONSerialization<Op>::field(const char* name, T* value) { \
        handleField(name, value);                                   \
    }
ZRK_JSON_FIELD(uint8_t)
ZRK_JSON_FIELD(uint16_t)
ZRK_JSON_FIELD(uint32_t)
ZRK_JSON_FIELD(uint64_t)
ZRK_JSON_FIELD(int8_t)
ZRK_JSON_FIELD(int16_t)
ZRK_JSON_FIELD(int32_t)
ZRK_JSON_FIELD(int64_t)
ZRK_JSON_FIELD(double)
ZRK_JSON_FIELD(bool)
ZRK_JSON_FIELD(std::string)
#undef ZRK_JSON_FIELD

template <Operation Op>
void JSONSerialization<Op>::start_object(const char* name) {
    if constexpr (Op == SAVE) {
        enterNew("start_object", name, JSONValue::makeObject());
    } else {
        // The kind is not checked on entry; if the parent is an object, end_object refuses a saved
        // array.
        enterSaved("start_object", name);
    }
}

template <Operation Op>
void JSONSerialization<Op>::start_array(const char* name, uint64_t* count) {
    if constexpr (Op == SAVE) {
        enterNew("start_array", name, JSONValue::makeArray());
    } else {
        const JSONValue& entered = enterSaved("start_array", name);
        // For a saved value of another kind, `count` keeps what the caller had in it.
        if (count && entered.getType() == JSONValue::Array) *count = entered.arraySize();
    }
}

template <Operation Op>
void JSONSerialization<Op>::end_object(const char* name) {
    // Members are looked up by name, so saved members that were not asked for are no error.
    leave("end_object", name, JSONValue::Object, false);
}

template <Operation Op>
void JSONSerialization<Op>::end_array(const char* name) {
    // On save the elements were only just appended, so there are none left unread to check for.
    leave("end_array", name, JSONValue::Array, Op != SAVE);
}

// The header declares these three instantiations extern; their code is generated here, where the
// member definitions are visible.
template class JSONSerialization<SAVE>;
template class JSONSerialization<RESTORE>;
template class JSONSerialization<COMPARE>;

}  // namespace cp
