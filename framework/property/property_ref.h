// Typed reads and writes of one entry of a property map. A missing key is
// an answer ("absent"), never an error; numbers and Booleans are read with
// the rules of property_text.h.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/params.h"

namespace loom {

class PropertyRef {
public:
    // Reads and writes `map`.
    PropertyRef(Params& map, std::string key) : readMap_(&map), key_(std::move(key)), writeMap_(&map) {}
    // Reads `map` only; writing through this reference throws std::logic_error.
    PropertyRef(const Params& map, std::string key) : readMap_(&map), key_(std::move(key)) {}

    const std::string& key() const { return key_; }
    bool exists() const { return readMap_->count(key_) != 0; }
    // The stored value, or null when the key is absent.
    const std::string* find() const;
    // A copy of the value; empty when the key is absent.
    std::string value() const;
    // Inserts the key or overwrites its value.
    PropertyRef& assign(std::string value);

private:
    const Params* readMap_;
    std::string key_;
    Params* writeMap_ = nullptr;
};

// The stored value, or a shared empty string when the key is absent.
const std::string& lookupPropertyValue(const PropertyRef& ref);
const std::string& lookupPropertyValue(const Params& map, const std::string& key);

// Reads with an out argument: true when the key exists (the out argument
// then holds the reading), false with the out argument untouched.
bool getProperty(const PropertyRef& ref, std::string& out);
bool getPropertyBool(const PropertyRef& ref, bool& out);
// The number as unsigned long, its low 32 bits stored.
bool getPropertyUInt32(const PropertyRef& ref, uint32_t& out);
bool getPropertyULong(const PropertyRef& ref, unsigned long& out);
bool getPropertyLong(const PropertyRef& ref, long& out);
bool getPropertyInt64(const PropertyRef& ref, int64_t& out);
bool getPropertyU64(const PropertyRef& ref, uint64_t& out);
// The number as unsigned 64-bit, its low 32 bits stored.
bool getPropertyUInt64(const PropertyRef& ref, uint32_t& out);

// Reads that answer the value: false or 0 when the key is absent.
bool getPropertyBoolEx(const PropertyRef& ref);
unsigned long getPropertyUInt(const PropertyRef& ref);
uint64_t getPropertyU64Ex(const PropertyRef& ref);
uint32_t getPropertyU32Ex(const PropertyRef& ref);

// Writes; each answers the reference.
PropertyRef& setProperty(PropertyRef& ref, const std::string& value);
// A null text throws std::logic_error.
PropertyRef& setPropertyCString(PropertyRef& ref, const char* value);
PropertyRef& setPropertyLong(PropertyRef& ref, long value);
PropertyRef& setPropertyULong(PropertyRef& ref, unsigned long value);
PropertyRef& setPropertyULong2(PropertyRef& ref, unsigned long value);
PropertyRef& setPropertyInt(PropertyRef& ref, int value);
PropertyRef& setPropertyInt64(PropertyRef& ref, int64_t value);
PropertyRef& setPropertyU64(PropertyRef& ref, uint64_t value);
// "1" or "0".
PropertyRef& setPropertyBool(PropertyRef& ref, bool value);
// The other entry's value, or the empty text when its key is absent.
PropertyRef& setPropertyFrom(PropertyRef& ref, const PropertyRef& other);

}  // namespace loom
