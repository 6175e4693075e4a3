#include <cerrno>
#include <cstdlib>

#include "opal/core/opal_text_utils.h"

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
    const long integer = std::strtol(begin, &end, 0);
    if (end != begin && end == wordEnd) return integer != 0;
    const double real = std::strtod(begin, &end);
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
            if (*end == kSuffixes[i] && end[1] == '\0') return value << (10 * (i + 1));
        }
    }
    error = true;
    return 0;
}

bool looksLikeFloat(const std::string& text) {
    if (text.find_first_of(".pP") != std::string::npos) return true;
    if (text.size() <= 1) return false;
    if (text[1] == 'x' || text[1] == 'X') return false;
    if (text.size() > 2 && (text[2] == 'x' || text[2] == 'X')) return false;
    return text.find_first_of("eE") != std::string::npos;
}

bool isValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    auto continuation = [&](size_t at) {
        return at < n && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
    };
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        size_t follow;
        uint32_t codePoint;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b < 0xC0) {
            return false;
        } else if (b < 0xE0) {
            follow = 1;
            codePoint = b & 0x1F;
        } else if (b < 0xF0) {
            follow = 2;
            codePoint = b & 0x0F;
        } else if (b < 0xF8) {
            follow = 3;
            codePoint = b & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= follow; ++k) {
            if (!continuation(i + k)) return false;
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        if (follow == 1 && codePoint <= 0x7F) return false;
        if (follow == 2 && (codePoint <= 0x7FF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) return false;
        if (follow == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) return false;
        i += follow + 1;
    }
    return true;
}

uint64_t getEnvU64(const char* name, uint64_t defaultValue) {
    const char* value = std::getenv(name);
    if (!value) return defaultValue;
    return std::strtoull(value, nullptr, 0);
}

}  // namespace r0main
}  // namespace opal
