// Reads given the map and the key directly, with defaults and ranges: what
// component constructors use for their parameters.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/params.h"

namespace loom {

// The value read as unsigned long (the default when absent or empty), then
// limited to [minimum, maximum] comparing as signed 64-bit numbers; when
// maximum < minimum the value is returned unlimited.
uint64_t getPropertyU64Clamped(const Params& map, const std::string& key, int64_t defaultValue,
                               int64_t minimum, int64_t maximum);
// The Boolean reading when present, else the default.
bool getPropertyBoolOr(const Params& map, const std::string& key, bool defaultValue);
// The numeric reading kept to its low 32 bits when present, else the default.
int32_t getPropertyIntOr(const Params& map, const std::string& key, int32_t defaultValue);
// The stored value when present (also when empty), else the default.
std::string getPropertyString(const Params& map, const std::string& key, const std::string& defaultValue);
std::string getPropertyString(const Params& map, const std::string& key, const char* defaultValue);
// True and the Boolean reading in `out` when present; false, `out` untouched.
bool getPropertyBool(const Params& map, const std::string& key, bool& out);
// True and the value copied into `out` when present; false, `out` untouched.
bool getProperty(const Params& map, const std::string& key, std::string& out);

}  // namespace loom
