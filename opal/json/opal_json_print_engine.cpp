/*
 * Walks WordJSON words and writes them as JSON text to a stream, with separators, indentation and
 * number forms taken from the style. The central step reads a header word, picks the encoding from
 * its top bits and checks that the data fits before the end; arrays and objects call it again for
 * their contents. The read position is a reference to the caller's variable, so the caller sees
 * how far printing got. Containers are written by an opening call, one item call before each
 * element and a closing call. A failure writes its text into the output, moves the position to the
 * end and is passed up as false.
 */
#include "opal/json/opal_json_print_engine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

// The shortest text that reads back as the same double; whole numbers keep
// an exponent so that they do not read back as integers.
std::string shortestDouble(double value) {
    char buffer[64];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    // The value 5.0 first gives "5", which would read back as an integer, so it is written again
    // as "5e+00". A text such as "0.5" stays as it is.
    if (text.find_first_of(".e") == std::string::npos) {
        text.assign(buffer,
                    std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr);
    }
    return text;
}

}  // namespace

int OpalJsonPrintEngine::print(unsigned depth, bool quoted) {
    return value(depth, quoted) ? 0 : E_wordjson_encoding_error;
}

// With the position at the end, nothing after the broken word can be read as a value. The result
// is always false, so callers can return it directly.
bool OpalJsonPrintEngine::fail(const char* text) {
    out_ << text;
    pos_ = end_;
    return false;
}

bool OpalJsonPrintEngine::value(unsigned depth, bool quoted) {
    if (pos_ >= end_) return fail("(encoding error: no JSON data)");
    const uint64_t* const header = pos_;
    // From here the position is one past the header, so the checks below count only the words
    // after it.
    const uint64_t h = *pos_++;
    const unsigned b = topByte(h);
    const uint64_t low = h & kLow56;
    switch (topNibble(h)) {
        case 0x0:
        case 0xF:
            unsignedNumber(h);
            return true;
        case 0x1:
            // A small negative number is stored with its top nibble changed to 1; setting that
            // nibble to F again restores it. 0x1FFFFFFFFFFFFFFF becomes -1.
            signedNumber(static_cast<int64_t>(h | 0xF000000000000000ULL));
            return true;
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7: {
            // The lowest byte is the length and the characters start in the byte after it, so
            // seven of them fit into the header word. Length 7 needs no further word, length 8
            // needs one.
            const uint64_t length = h & 0xFF;
            if (!have(length / 8)) return fail("(encoding error: string too long)");
            pos_ += length / 8;
            return string(reinterpret_cast<const char*>(header) + 1, length, quoted);
        }
        case 0x8:
            if (!have(low)) return fail("(encoding error: array/0x8x-encoding too long)");
            // u64Array moves the position itself, while for the other encodings of this group the
            // data is skipped here.
            if (b == 0x80) return u64Array(low, depth);
            pos_ += low;
            return reserved(b, '[', ']', depth);
        case 0x9:
            if (!have(wordsForBytes(low))) return fail("(encoding error: missing data for 0x9x-encoding)");
            pos_ += wordsForBytes(low);
            return reserved(b, '[', ']', depth);
        case 0xA:
        case 0xB: {
            const bool isArray = topNibble(h) == 0xA;
            // A container takes its header and, when in use, its count word.
            const uint64_t least = (b & 0xF) == 0 ? 2 : 1;
            // The length counts the header word too, hence low - 1. The test against least comes
            // first: it keeps a length of 0 from wrapping, and it guarantees the count word that
            // array and object read without a check of their own.
            if (low < least || !have(low - 1)) {
                return fail(isArray ? "(encoding error: array/0xax-encoding too long)"
                                    : "(encoding error: object/0xbx-encoding too long)");
            }
            if (b == 0xA0) return array(depth);
            if (b == 0xB0) return object(depth);
            pos_ = header + low;
            return isArray ? reserved(b, '[', ']', depth) : reserved(b, '{', '}', depth);
        }
        case 0xD:
            return fail("(encoding error: unknown MSB4 in uint64_t " + formatNumber(h, "0x%llX)"));
        case 0xE:
            // The message printer starts from the header word, so the position goes back to it.
            pos_ = header;
            return message(depth);
        // Only the top nibble 0xC gets here; its encodings are told apart by the whole top byte.
        default:
            break;
    }
    switch (b) {
        case 0xC0:
            if (!have(1)) return fail("(encoding error: missing data for U64)");
            unsignedNumber(*pos_++);
            return true;
        case 0xC1:
            if (!have(1)) return fail("(encoding error: missing data for S64)");
            signedNumber(static_cast<int64_t>(*pos_++));
            return true;
        case 0xCA:
            if (!have(1)) return fail("(encoding error: missing data for double)");
            doubleNumber(*pos_++);
            return true;
        case 0xCB:
            return byteArray(low, depth);
        case 0xCC: {
            if (!have(wordsForBytes(low))) return fail("(encoding error: missing data for string)");
            const char* chars = reinterpret_cast<const char*>(pos_);
            pos_ += wordsForBytes(low);
            return string(chars, low, quoted);
        }
        case 0xCD:
            out_ << "null";
            return true;
        case 0xCE:
            out_ << "false";
            return true;
        case 0xCF:
            out_ << "true";
            return true;
        default:
            return fail("(encoding error: unknown MSB8 in uint64_t " + formatNumber(h, "0x%llX)"));
    }
}

bool OpalJsonPrintEngine::string(const char* chars, uint64_t length, bool quoted) {
    writeJsonString(out_, chars, static_cast<size_t>(length), quoted);
    return true;
}

bool OpalJsonPrintEngine::array(unsigned depth) {
    // The limit bounds the recursion through value. The number and byte arrays hold no nested
    // values and need no such test.
    if (depth >= kMaxJsonPrintNesting) return fail("(encoding error: nesting too deep)");
    const uint64_t count = *pos_++;
    Container elements = open('[', depth);
    for (uint64_t i = 0; i < count; ++i) {
        item(elements);
        // A failed element leaves the bracket open, so the output ends with the error text.
        if (!value(depth + 1, true)) return false;
    }
    close(elements, ']');
    return true;
}

bool OpalJsonPrintEngine::object(unsigned depth) {
    if (depth >= kMaxJsonPrintNesting) return fail("(encoding error: nesting too deep)");
    const uint64_t count = *pos_++;
    Container members = open('{', depth);
    // The count is of members, and each one takes two values in a row, the name and then its
    // value.
    for (uint64_t i = 0; i < count; ++i) {
        item(members);
        if (!value(depth + 1, style_.quoteNames)) return false;
        out_ << style_.nameSeparator;
        if (!value(depth + 1, true)) return false;
    }
    close(members, '}');
    return true;
}

// The elements are bare words without headers. The caller must have checked that count words are
// left, as value does.
bool OpalJsonPrintEngine::u64Array(uint64_t count, unsigned depth) {
    Container elements = open('[', depth);
    for (uint64_t i = 0; i < count; ++i) {
        item(elements);
        word(*pos_++);
    }
    close(elements, ']');
    return true;
}

// The Object with the one member "__u8a" in which the writer stores byte
// arrays: a U64Array of the header word and the data words.
bool OpalJsonPrintEngine::byteArray(uint64_t byteCount, unsigned depth) {
    const uint64_t dataWords = wordsForBytes(byteCount);
    if (!have(dataWords)) return fail("(encoding error: missing data for ByteArray)");
    // The header is printed as the first array element, so the byte count is kept with the data.
    // Five bytes in one data word give an array of two numbers.
    const uint64_t* const header = pos_ - 1;
    if (style_.numbers == OpalJsonPrintStyle::Annotated) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pos_);
        // The comment shows exactly byteCount bytes, without the unused rest of the last word.
        out_ << "/*ByteArray[" << formatBytesHex(std::vector<uint8_t>(bytes, bytes + byteCount), " ", true)
             << "]*/";
    }
    pos_ += dataWords;
    Container object = open('{', depth);
    item(object);
    out_ << "__u8a" << style_.nameSeparator;
    Container words = open('[', depth + 1);
    for (const uint64_t* w = header; w < pos_; ++w) {
        item(words);
        word(*w);
    }
    close(words, ']');
    close(object, '}');
    return true;
}

// The contents are not printed: value has already moved past them, and only the annotated style
// names the encoding between the brackets.
bool OpalJsonPrintEngine::reserved(unsigned topByte, char openBracket, char closeBracket, unsigned depth) {
    out_ << openBracket;
    if (style_.indented) out_ << '\n';
    if (style_.numbers == OpalJsonPrintStyle::Annotated) {
        out_ << "/*Reserved " << formatHexNumber(topByte, 0, true, true) << " enconding*/";
    }
    if (style_.indented) indent(depth);
    out_ << closeBracket;
    return true;
}

OpalJsonPrintEngine::Container OpalJsonPrintEngine::open(char bracket, unsigned depth) {
    out_ << bracket;
    if (style_.indented) out_ << '\n';
    return Container{depth};
}

// The separator is written before every item but the first, so none is left over before the
// closing bracket.
void OpalJsonPrintEngine::item(Container& container) {
    if (!container.empty) {
        out_ << style_.itemSeparator;
        if (style_.indented) out_ << '\n';
    }
    if (style_.indented) indent(container.depth + 1);
    container.empty = false;
}

// The name is written without escaping, so it must not contain characters that JSON would escape.
void OpalJsonPrintEngine::memberName(Container& container, const char* name) {
    item(container);
    if (style_.quoteNames) {
        out_ << '"' << name << '"';
    } else {
        out_ << name;
    }
    out_ << style_.nameSeparator;
}

void OpalJsonPrintEngine::close(Container& container, char bracket) {
    if (style_.indented) {
        // An empty container already has the line feed from open, and a second one would leave a
        // blank line.
        if (!container.empty) out_ << '\n';
        indent(container.depth);
    }
    out_ << bracket;
}

void OpalJsonPrintEngine::indent(unsigned depth) {
    for (unsigned i = 0; i < depth; ++i) out_ << "    ";
}

void OpalJsonPrintEngine::unsignedNumber(uint64_t value) {
    // Larger values are split into two 32-bit halves, the shape that parse64BitMarker reads:
    // 4294967298 becomes high 1 and low 2.
    if (style_.numbers == OpalJsonPrintStyle::Markers && value > 0xFFFFFFFFULL) {
        out_ << "{\"__OpalU64H\":" << (value >> 32) << ",\"__Opal64L\":" << (value & 0xFFFFFFFFULL) << '}';
        return;
    }
    out_ << value;
    // Below 10 the hexadecimal form would show the same digit, so the comment is left out. 16 gets
    // the comment 0x10u.
    if (style_.numbers == OpalJsonPrintStyle::Annotated && value >= 10) {
        out_ << " /*" << formatNumber(value, "%#llxu") << "*/";
    }
}

void OpalJsonPrintEngine::signedNumber(int64_t value) {
    const uint64_t pattern = static_cast<uint64_t>(value);
    // The range is symmetric, so -2147483648 takes the marker form too, with high 4294967295 and
    // low 2147483648.
    if (style_.numbers == OpalJsonPrintStyle::Markers && (value < -2147483647 || value > 2147483647)) {
        out_ << "{\"__OpalS64H\":" << (pattern >> 32) << ",\"__Opal64L\":" << (pattern & 0xFFFFFFFFULL)
             << '}';
        return;
    }
    out_ << value;
    // The test is on the unsigned pattern, so every negative number gets its hexadecimal comment;
    // -1 shows sixteen f digits.
    if (style_.numbers == OpalJsonPrintStyle::Annotated && pattern >= 10) {
        out_ << " /*" << formatNumber(pattern, "%#llx") << "*/";
    }
}

void OpalJsonPrintEngine::errorCode(int32_t code) {
    switch (style_.numbers) {
        case OpalJsonPrintStyle::Plain:
            out_ << code;
            break;
        case OpalJsonPrintStyle::Markers:
            // Of all 32-bit codes only -2147483648 falls outside the plain range and is printed as
            // a marker object.
            signedNumber(code);
            break;
        case OpalJsonPrintStyle::Annotated:
            out_ << code << " /*" << errorCodeToString(static_cast<OpalErrorCode>(code)) << "*/";
            break;
    }
}

void OpalJsonPrintEngine::hexWord(uint64_t word) {
    out_ << formatNumber(word, "%#llx");
}

// In the annotated style a raw word appears in hexadecimal instead of decimal, not as an added
// comment.
void OpalJsonPrintEngine::word(uint64_t word) {
    if (style_.numbers == OpalJsonPrintStyle::Annotated) {
        hexWord(word);
    } else {
        unsignedNumber(word);
    }
}

void OpalJsonPrintEngine::doubleNumber(uint64_t bits) {
    double value;
    // Copying the bytes reinterprets the word as a double without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and NaN go to the stream in every style.
    if (style_.shortestDoubles && std::isfinite(value)) {
        out_ << shortestDouble(value);
    } else {
        out_ << value;
    }
}

}  // namespace r0main
}  // namespace opal
