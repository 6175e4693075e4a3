/*
 * Converts stored text to numbers and Booleans without ever reporting an error. The four numeric
 * readers share one pattern, the word "true" first and then the C conversion of matching width and
 * sign, while the Boolean reader has rules of its own. One text can therefore read differently:
 * "yes" is 0 as a number but true as a Boolean.
 */
#include "framework/property/property_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace loom {
namespace {

std::string lowerCase(const std::string& value) {
    std::string lower(value);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isTrueWord(const std::string& value) {
    // Testing the length first spares other values the lower-case copy. The match is exact, so "
    // true" with a leading blank is not the word and converts to 0.
    return value.size() == 4 && lowerCase(value) == "true";
}

}  // namespace

unsigned long readPropertyULong(const std::string& value) {
    return isTrueWord(value) ? 1 : std::strtoul(value.c_str(), nullptr, 0);
}

long readPropertyLong(const std::string& value) {
    return isTrueWord(value) ? 1 : std::strtol(value.c_str(), nullptr, 0);
}

uint64_t readPropertyU64(const std::string& value) {
    // A minus sign is accepted here too and wraps: "-1" gives the largest 64-bit value.
    return isTrueWord(value) ? 1 : std::strtoull(value.c_str(), nullptr, 0);
}

int64_t readPropertyInt64(const std::string& value) {
    return isTrueWord(value) ? 1 : std::strtoll(value.c_str(), nullptr, 0);
}

bool readPropertyBool(const std::string& value) {
    // Compares text, not numeric value, so "00", "0x0" and " 0" are all true although they convert
    // to 0.
    return !(value.empty() || value == "0" || lowerCase(value) == "false");
}

}  // namespace loom
