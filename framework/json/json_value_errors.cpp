/*
 * Turns the type codes, keys, indexes and numbers passed in by a failed access into a finished
 * message, which the common base class stores for what().
 */
#include "framework/json/json_value.h"

#include <sstream>

namespace loom {

namespace {

// Names the target type: signed with 4 bytes gives "int32", unsigned with 2 bytes gives "uint16".
std::string widthText(bool isSigned, unsigned widthBytes) {
    return std::string(isSigned ? "" : "u") + "int" + std::to_string(widthBytes * 8);
}

// Takes the expected type first but prints the actual one first: a string read with getU8() gives
// "tried to access value of type string as integer".
std::string wrongTypeText(int32_t expected, int32_t actual) {
    return std::string("tried to access value of type ") +
           JSONValue::typeName(static_cast<uint32_t>(actual)) + " as " +
           JSONValue::typeName(static_cast<uint32_t>(expected));
}

std::string indexText(std::size_t index, std::size_t size) {
    std::ostringstream text;
    text << "JSON array index out of range (index " << index << " but array size " << size << ")";
    return text.str();
}

}  // namespace

JSONValue::WrongType::WrongType(int32_t expected, int32_t actual)
    : SerializationException(wrongTypeText(expected, actual)), expected_(expected), actual_(actual) {}

JSONValue::OutOfRange::OutOfRange(const std::string& key)
    : SerializationException("JSON object has no key \"" + key + "\"") {}

JSONValue::OutOfRange::OutOfRange(std::size_t index, std::size_t size)
    : SerializationException(indexText(index, size)) {}

// Overflow(300, false, 1) reads "Value 300 is too large for uint8".
JSONValue::Overflow::Overflow(uint64_t value, bool isSigned, unsigned widthBytes)
    : SerializationException("Value " + std::to_string(value) + " is too large for " +
                             widthText(isSigned, widthBytes)) {}

JSONValue::Underflow::Underflow(int64_t value, bool isSigned, unsigned widthBytes)
    : SerializationException("Value " + std::to_string(value) + " is too small for " +
                             widthText(isSigned, widthBytes)) {}

}  // namespace loom
