/*
 * Turns numbers, byte and word lists and strings into text for messages and JSON, with no state
 * between calls. The number and hex helpers print through snprintf into a fixed local buffer and
 * return a std::string. Escaping has a single home in writeJsonString: quoteString runs it on a
 * string stream, and printQuotedStringList calls quoteString for the items of a list.
 * printU64Array likewise builds on formatWordsHex.
 */
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_utf8.h"

namespace opal {
namespace r0main {

// The value goes in as unsigned long long, so format must hold one conversion of that size, such
// as "%llu". Text beyond 79 characters is cut.
std::string formatNumber(uint64_t value, const char* format) {
    char text[80];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
    return text;
}

// The width covers the digits only, not the prefix, and is filled with blanks.
std::string formatHexNumber(uint64_t value, int width, bool prefix, bool lowerCase) {
    char digits[32];
    std::snprintf(digits, sizeof digits, lowerCase ? "%*llx" : "%*llX", width,
                  static_cast<unsigned long long>(value));
    return std::string(prefix ? "0x" : "") + digits;
}

std::string formatScaledNumber(int precision, bool powersOf1024, bool integerWhenUnscaled, double x) {
    static const char* const kPrefixes[17] = {"y", "z", "a", "f", "p", "n", "u", "m", "",
                                              "k", "M", "G", "T", "P", "E", "Z", "Y"};
    const double base = powersOf1024 ? 1024.0 : 1000.0;
    // Slightly under 1, so that a value which rounding left just short of one is not scaled to
    // 999.9999 with a smaller prefix.
    const double one = 0.999999;
    int width = precision + 4;
    int decimals = precision;
    // Index 8 is the empty prefix; larger units follow it and smaller ones come before it.
    int index = 8;
    auto unscaled = [&] {
        if (integerWhenUnscaled) {
            width = 4;
            decimals = 0;
        }
    };
    if (x >= base) {
        // Eight steps at most, because the table has eight prefixes above the empty one. With
        // powersOf1024, 1536 takes one step to 1.5 and index 9, which prints as "1.5 k".
        int divisions = 0;
        do {
            x /= base;
            ++divisions;
        } while (x >= base && divisions < 8);
        index = 8 + divisions;
    } else if (x >= one || powersOf1024) {
        // No scaling took place. With powersOf1024 values below one end here too, so the small
        // prefixes are used with base 1000 alone.
        unscaled();
    } else {
        // 0.0025 takes one step to 2.5 and so index 7, "m".
        int multiplications = 0;
        while (x < one && multiplications < 8) {
            x *= 1000.0;
            ++multiplications;
        }
        index = x < one ? 0 : 8 - multiplications;
    }
    char text[80];
    std::snprintf(text, sizeof text, "%*.*f %.1s", width, decimals, x, kPrefixes[index]);
    return text;
}

std::string formatBytesHex(const std::vector<uint8_t>& bytes, std::string_view separator, bool pad) {
    std::string text;
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += separator;
        std::snprintf(digits, sizeof digits, pad ? "%02X" : "%X", bytes[i]);
        text += digits;
    }
    return text;
}

// A word has at most 16 hex digits, which fit the buffer with their terminator.
std::string formatWordsHex(const std::vector<uint64_t>& words, const std::string& separator, bool pad) {
    std::string text;
    char digits[20];
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) text += separator;
        std::snprintf(digits, sizeof digits, pad ? "%016llX" : "%llX",
                      static_cast<unsigned long long>(words[i]));
        text += digits;
    }
    return text;
}

void printU64Array(std::ostream& out, const std::vector<uint64_t>& words) {
    if (words.empty()) {
        out << "[]";
        return;
    }
    // The separator carries the prefix of the words after the first: 1 and 255 give "[0x1, 0xFF]".
    out << "[0x" << formatWordsHex(words, ", 0x", false) << "]";
}

namespace {

void writeUnicodeEscape(std::ostream& out, unsigned codePoint) {
    // The stream goes back to decimal, or numbers the caller prints next would come out in hex.
    out << "\\u" << std::hex << std::setfill('0') << std::setw(4) << codePoint << std::dec;
}

}  // namespace

// Well-formed UTF-8 is written as it stands, but for the C1 controls
// U+0080-U+009F, which are escaped as the C0 ones are, so that no terminal
// control reaches a log; a byte that starts no well-formed sequence is
// written as the escape of U+FFFD (opal_utf8.h).
std::ostream& writeJsonString(std::ostream& out, const char* chars, size_t length, bool quoted) {
    if (quoted) out << '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        if (c >= 0x80) {
            const size_t sequence = utf8SequenceLength(chars + i, length - i);
            if (sequence == 0) {
                // Only the one bad byte is consumed, so reading resumes at the next: the bytes C3
                // 28 give the escape followed by "(".
                out << "\\ufffd";
            } else if (c == 0xC2 && static_cast<unsigned char>(chars[i + 1]) < 0xA0) {
                writeUnicodeEscape(out, static_cast<unsigned char>(chars[++i]));
            } else {
                out.write(chars + i, static_cast<std::streamsize>(sequence));
                // The loop's own increment accounts for the last byte of the sequence.
                i += sequence - 1;
            }
            continue;
        }
        const bool escape = c < 0x20 || c == 0x7F || c == '\\' || c == '"';
        if (!escape) {
            out << static_cast<char>(c);
            continue;
        }
        switch (c) {
            case '\b':
                out << "\\b";
                break;
            case '\t':
                out << "\\t";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\r':
                out << "\\r";
                break;
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            default:
                // Control characters without a short escape, and 0x7F, end here.
                writeUnicodeEscape(out, c);
        }
    }
    if (quoted) out << '"';
    return out;
}

std::string quoteString(const std::string& text, bool quoted) {
    std::ostringstream out;
    writeJsonString(out, text.data(), text.size(), quoted);
    return out.str();
}

std::ostream& printQuotedStringList(std::ostream& out, const std::vector<std::string>& list) {
    out << "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out << ", ";
        out << quoteString(list[i], true);
    }
    return out << "]";
}

// Tries a stack buffer first and goes to the heap only for text that does not fit. The caller
// keeps ownership of args and must still end it.
std::string stringvprintf(const char* format, va_list args) {
    char stackBuffer[1024];
    std::vector<char> heapBuffer;
    char* buffer = stackBuffer;
    size_t size = sizeof stackBuffer;
    for (;;) {
        va_list copy;
        // vsnprintf uses up the list it is given, so a second pass needs a fresh copy.
        va_copy(copy, args);
        const int result = std::vsnprintf(buffer, size, format, copy);
        va_end(copy);
        if (result < 0) throw OpalInternalError("stringvprintf() return error code");
        if (static_cast<size_t>(result) < size) return std::string(buffer);
        // The result leaves out the terminator. A text of 1024 characters does not fit the
        // 1024-byte buffer, so 1025 bytes are reserved and the next pass succeeds.
        heapBuffer.resize(static_cast<size_t>(result) + 1);
        buffer = heapBuffer.data();
        size = heapBuffer.size();
    }
}

}  // namespace r0main
}  // namespace opal
