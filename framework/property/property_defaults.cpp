/*
 * Turns a map and key into a value for callers that supply a default, mostly by wrapping the pair
 * in a temporary PropertyRef. The local result starts as the default, and the read overwrites it
 * just when the key exists, so a stored empty value normally counts as present. The clamped read
 * is the exception: it goes through lookupPropertyValue, where an absent key and an empty value
 * look the same.
 */
#include "framework/property/property_defaults.h"

#include <algorithm>

#include "framework/property/property_ref.h"
#include "framework/property/property_text.h"

namespace loom {

uint64_t getPropertyU64Clamped(const Params& map, const std::string& key, int64_t defaultValue,
                               int64_t minimum, int64_t maximum) {
    int64_t value = defaultValue;
    const std::string& text = lookupPropertyValue(map, key);
    // The cast brings negative settings back: with a 64-bit unsigned long, "-1" reads as the
    // largest unsigned value and becomes -1 here, so the limits below compare it as a negative
    // number.
    if (!text.empty()) value = static_cast<int64_t>(readPropertyULong(text));
    if (maximum < minimum) return static_cast<uint64_t>(value);
    // With limits 1 and 8, a value of 20 gives min(20, 8) = 8, and -1 gives max(-1, 1) = 1. With a
    // negative minimum, a negative result leaves as a very large unsigned number.
    return static_cast<uint64_t>(std::max(std::min(value, maximum), minimum));
}

bool getPropertyBoolOr(const Params& map, const std::string& key, bool defaultValue) {
    bool value = defaultValue;
    getPropertyBool(PropertyRef(map, key), value);
    return value;
}

int32_t getPropertyIntOr(const Params& map, const std::string& key, int32_t defaultValue) {
    uint32_t value = 0;
    // Presence alone decides, so a stored empty value gives 0 and not the default. "-1" is kept as
    // 0xFFFFFFFF in the 32-bit variable and comes back as -1.
    return getPropertyUInt32(PropertyRef(map, key), value) ? static_cast<int32_t>(value) : defaultValue;
}

std::string getPropertyString(const Params& map, const std::string& key, const std::string& defaultValue) {
    std::string value = defaultValue;
    getProperty(PropertyRef(map, key), value);
    return value;
}

std::string getPropertyString(const Params& map, const std::string& key, const char* defaultValue) {
    // A null default is taken as the empty text, because constructing a std::string from a null
    // pointer is undefined.
    return getPropertyString(map, key, std::string(defaultValue ? defaultValue : ""));
}

bool getPropertyBool(const Params& map, const std::string& key, bool& out) {
    return getPropertyBool(PropertyRef(map, key), out);
}

bool getProperty(const Params& map, const std::string& key, std::string& out) {
    return getProperty(PropertyRef(map, key), out);
}

}  // namespace loom
