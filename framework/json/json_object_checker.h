// Reads the required members of one JSON object and explains every problem
// on a text stream: missing members, wrong types, unknown members.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include "framework/json/json_value.h"

class JSONObjectChecker {
public:
    // `name` is what the object is ("range"), `expectedTypeName` what it
    // should be ("object").
    JSONObjectChecker(std::string name, const loom::JSONValue& object, std::ostream& errors,
                      std::string expectedTypeName = "object", bool allowUnknownKeys = false);

    // Reads member `key` as an unsigned 64-bit value into `out`; leaves
    // `out` unchanged when it cannot be read.
    void requireU64(const char* key, const char* description, uint64_t& out);

    // Writes the type error or the unknown members; true when the object
    // passed every check.
    bool reportRemaining();

    const std::string name;
    const loom::JSONValue& object;
    std::ostream& errors;
    bool valueError = false;
    bool objectTypeError = false;
    std::string actualTypeName;
    const std::string expectedTypeName;
    bool keyMissing = false;
    const bool allowUnknownKeys;
    std::set<std::string> knownKeys;

private:
    void writeKeyPrefix(const std::string& key, const char* description);
};
