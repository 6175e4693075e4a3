// How property values read as numbers and Booleans.
//
// Numbers: a value whose lower-case copy is "true" is 1; any other value is
// converted like strtoul/strtol with base 0 ("0x" hexadecimal, a leading "0"
// octal, else decimal; leading blanks and a sign accepted; conversion stops
// at the first unfitting character; no digits give 0; overflow saturates).
// Booleans: false for "false" in any case, "0" and the empty text; every
// other value is true.
#pragma once

#include <cstdint>
#include <string>

namespace loom {

unsigned long readPropertyULong(const std::string& value);
long readPropertyLong(const std::string& value);
uint64_t readPropertyU64(const std::string& value);
int64_t readPropertyInt64(const std::string& value);
bool readPropertyBool(const std::string& value);

}  // namespace loom
