/*
 * Looks up, converts and stores single map entries. Reads go through PropertyRef::find, whose null
 * result means absent; readInto and readOrZero turn that into a false answer or a zero value and
 * otherwise pass the text to a reader from property_text.h. Writes format their value as text and
 * end in PropertyRef::assign, the one place that changes the map. A reference holds pointers to
 * the map, not a copy, so the map must outlive it and later changes to the map are seen.
 */
#include "framework/property/property_ref.h"

#include <stdexcept>

#include "framework/property/property_text.h"

namespace loom {
namespace {

// Has static lifetime so that lookupPropertyValue can return a reference even when there is no
// entry to refer to.
const std::string kEmptyValue;

// Applies `read` to the value when present and stores the result in `out`.
template <class Out, class Read>
bool readInto(const PropertyRef& ref, Out& out, Read read) {
    // One lookup serves both the presence test and the value. The early return comes before the
    // assignment, which is what keeps `out` untouched for an absent key.
    const std::string* value = ref.find();
    if (!value) return false;
    // The cast narrows when Out is smaller than the reader's result: "0x100000005" read as 64-bit
    // and stored in a uint32_t gives 5.
    out = static_cast<Out>(read(*value));
    return true;
}

// Here an absent key and a stored value that reads as 0 or false give the same answer; callers
// that must tell them apart need the variants with an out argument.
template <class Out, class Read>
Out readOrZero(const PropertyRef& ref, Read read) {
    const std::string* value = ref.find();
    return value ? static_cast<Out>(read(*value)) : Out{};
}

}  // namespace

// The pointer leads into the map's own storage, so it must not be used after the entry is erased
// or the map is destroyed. The lookup is repeated on each call; nothing is cached in the
// reference.
const std::string* PropertyRef::find() const {
    auto it = readMap_->find(key_);
    return it == readMap_->end() ? nullptr : &it->second;
}

std::string PropertyRef::value() const {
    const std::string* stored = find();
    return stored ? *stored : std::string();
}

PropertyRef& PropertyRef::assign(std::string value) {
    // writeMap_ stays null when the reference was built from a const map, so the write stops here
    // before anything changes.
    if (!writeMap_) throw std::logic_error("PropertyRef: the property map of '" + key_ + "' is read-only");
    (*writeMap_)[key_] = std::move(value);
    // Returning the reference itself lets the setProperty functions pass it straight on to their
    // callers.
    return *this;
}

const std::string& lookupPropertyValue(const PropertyRef& ref) {
    const std::string* value = ref.find();
    return value ? *value : kEmptyValue;
}

const std::string& lookupPropertyValue(const Params& map, const std::string& key) {
    // The temporary PropertyRef dies with this statement, but the result stays valid because it
    // refers to the map's entry or to kEmptyValue, not to the temporary.
    return lookupPropertyValue(PropertyRef(map, key));
}

bool getProperty(const PropertyRef& ref, std::string& out) {
    return readInto(ref, out, [](const std::string& v) { return v; });
}

bool getPropertyBool(const PropertyRef& ref, bool& out) {
    return readInto(ref, out, readPropertyBool);
}

// The conversion runs at the width of unsigned long and is cut afterwards, so a number beyond 32
// bits wraps and does not saturate at the 32-bit maximum.
bool getPropertyUInt32(const PropertyRef& ref, uint32_t& out) {
    return readInto(ref, out, readPropertyULong);
}

bool getPropertyULong(const PropertyRef& ref, unsigned long& out) {
    return readInto(ref, out, readPropertyULong);
}

bool getPropertyLong(const PropertyRef& ref, long& out) {
    return readInto(ref, out, readPropertyLong);
}

bool getPropertyInt64(const PropertyRef& ref, int64_t& out) {
    return readInto(ref, out, readPropertyInt64);
}

bool getPropertyU64(const PropertyRef& ref, uint64_t& out) {
    return readInto(ref, out, readPropertyU64);
}

// Differs from getPropertyU64 in its 32-bit output, and from getPropertyUInt32 in converting with
// 64 bits even where unsigned long is narrower.
bool getPropertyUInt64(const PropertyRef& ref, uint32_t& out) {
    return readInto(ref, out, readPropertyU64);
}

bool getPropertyBoolEx(const PropertyRef& ref) {
    return readOrZero<bool>(ref, readPropertyBool);
}

unsigned long getPropertyUInt(const PropertyRef& ref) {
    return readOrZero<unsigned long>(ref, readPropertyULong);
}

uint64_t getPropertyU64Ex(const PropertyRef& ref) {
    return readOrZero<uint64_t>(ref, readPropertyU64);
}

// Also converts with 64 bits first, so "0x100000000" gives 0, the same answer as an absent key.
uint32_t getPropertyU32Ex(const PropertyRef& ref) {
    return readOrZero<uint32_t>(ref, readPropertyU64);
}

PropertyRef& setProperty(PropertyRef& ref, const std::string& value) {
    return ref.assign(value);
}

PropertyRef& setPropertyCString(PropertyRef& ref, const char* value) {
    // Must come before assign, whose std::string parameter would otherwise be constructed from a
    // null pointer.
    if (!value) throw std::logic_error("setPropertyCString: null text for property '" + ref.key() + "'");
    return ref.assign(value);
}

PropertyRef& setPropertyLong(PropertyRef& ref, long value) {
    return ref.assign(std::to_string(value));
}

PropertyRef& setPropertyULong(PropertyRef& ref, unsigned long value) {
    return ref.assign(std::to_string(value));
}

PropertyRef& setPropertyULong2(PropertyRef& ref, unsigned long value) {
    return setPropertyULong(ref, value);
}

PropertyRef& setPropertyInt(PropertyRef& ref, int value) {
    return ref.assign(std::to_string(value));
}

PropertyRef& setPropertyInt64(PropertyRef& ref, int64_t value) {
    return ref.assign(std::to_string(value));
}

PropertyRef& setPropertyU64(PropertyRef& ref, uint64_t value) {
    return ref.assign(std::to_string(value));
}

// Both texts read back correctly through the Boolean reader and the numeric readers alike.
PropertyRef& setPropertyBool(PropertyRef& ref, bool value) {
    return ref.assign(value ? "1" : "0");
}

PropertyRef& setPropertyFrom(PropertyRef& ref, const PropertyRef& other) {
    // An absent source key still writes: the target entry is created or overwritten with the empty
    // text. value() returns a copy, so both references may name the same entry.
    return ref.assign(other.value());
}

}  // namespace loom
