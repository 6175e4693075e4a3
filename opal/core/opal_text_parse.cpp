/*
 * Reads booleans, sizes and environment numbers from text and classifies text as float-like or
 * well-formed UTF-8. parseBool and parseSizeWithSuffix clear the error flag on entry and set it,
 * with a false or 0 result, when no reading fits.
 */
#include <cerrno>
#include <cstdlib>

#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_utf8.h"

namespace opal {
namespace r0main {

bool parseBool(const std::string& text, bool& error) {
    error = false;
    const std::string word = toLowerCase(stripWhitespace(text));
    for (const char* yes : {"true", "t", "yes", "y", "enable", "enabled"}) {
        if (word == yes) return true;
    }
    for (const char* no : {"false", "f", "no", "n", "disable", "disabled"}) {
        if (word == no) return false;
    }
    const char* begin = word.c_str();
    const char* wordEnd = begin + word.size();
    char* end = nullptr;
    // Base 0 also accepts hex and octal. The number must reach the end of the word, so "0.5" fails
    // here and is left to strtod.
    const long integer = std::strtol(begin, &end, 0);
    if (end != begin && end == wordEnd) return integer != 0;
    const double real = std::strtod(begin, &end);
    // Both comparisons fail for NaN, which therefore reads as false.
    if (end != begin && end == wordEnd) return real < 0 || real > 0;
    error = true;
    return false;
}

uint64_t parseSizeWithSuffix(const std::string& text, bool& error) {
    error = false;
    const char* begin = text.c_str();
    char* end = nullptr;
    uint64_t value = std::strtoull(begin, &end, 0);
    if (*end == '\0') {
        if (end != begin) return value;
    } else {
        static const char kSuffixes[] = "kMGTPE";
        for (int i = 0; kSuffixes[i]; ++i) {
            // The suffix must be the last character and match in case: "4k" is 4 << 10 = 4096,
            // "2M" is 2 << 20.
            if (*end == kSuffixes[i] && end[1] == '\0') return value << (10 * (i + 1));
        }
    }
    error = true;
    return 0;
}

bool looksLikeFloat(const std::string& text) {
    if (text.find_first_of(".pP") != std::string::npos) return true;
    if (text.size() <= 1) return false;
    // An "e" in a hex number is a digit, as in "0x1E"; the next test covers a signed "-0x1E".
    if (text[1] == 'x' || text[1] == 'X') return false;
    if (text.size() > 2 && (text[2] == 'x' || text[2] == 'X')) return false;
    return text.find_first_of("eE") != std::string::npos;
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t sequence = utf8SequenceLength(bytes.data() + i, bytes.size() - i);
        if (sequence == 0) return false;
        i += sequence;
    }
    return true;
}

uint64_t getEnvU64(const char* name, uint64_t defaultValue) {
    const char* value = std::getenv(name);
    // Only an unset variable yields the default.
    if (!value) return defaultValue;
    return std::strtoull(value, nullptr, 0);
}

}  // namespace r0main
}  // namespace opal
