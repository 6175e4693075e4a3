/*
 * Parses JSON text by recursive descent and writes it as words to an OpalWordJsonWriter. The
 * methods share one cursor, pos_: parseValue chooses by the first character, and the method it
 * calls leaves the cursor behind what it has read. Arrays and objects reserve a header and a
 * count, let their elements append themselves, and fill in the header once the length is known. An
 * object is first tried as a 64-bit marker, then as a message, and read as a plain object when
 * both decline. Errors are thrown, which can leave the writer with part of a value.
 */
#include "opal/json/opal_json_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_utf8.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

// ASCII letters only, whatever the locale, so a member name with other characters has to be
// quoted.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isIdentifierChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Counts one open array or object for the time it is being parsed.
class OpalJsonParser::Nesting {
public:
    Nesting(OpalJsonParser& parser, const char* at) : parser_(parser) {
        // Checked before counting: when a constructor throws, its destructor does not run, and a
        // level already counted would never be taken back. The limit also bounds the recursion,
        // and with it the stack.
        if (parser.nesting_ >= kMaxNesting) parser.fail("JSON value nested too deeply at '", at, "'");
        ++parser.nesting_;
    }
    ~Nesting() { --parser_.nesting_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    OpalJsonParser& parser_;
};

// The message carries the text from the given place to its end, not just the offending character.
void OpalJsonParser::fail(const std::string& before, const char* at, const std::string& after) const {
    throw OpalErrorJsonParseError(before + at + after);
}

// The cursor points into text, which must stay unchanged during the call. The state is cleared
// first because a parse that threw may have left entries behind, and attemptedValues_ is keyed by
// addresses that a new text could occupy again.
void OpalJsonParser::parseInto(const std::string& text, OpalWordJsonWriter& writer) {
    pos_ = text.c_str();
    saved_.clear();
    attemptedValues_.clear();
    writer_ = &writer;
    nesting_ = 0;
    const char* end = parseValue();
    // The comparison with size() also catches a NUL inside the text: parsing takes it for the end
    // and stops short of the real one.
    if (end != text.c_str() + text.size()) fail("unexpected text after end of JSON value ('", end, "')");
}

// Skips blanks on both sides of the value, so a caller can test the next character for a comma or
// closing bracket at once.
const char* OpalJsonParser::parseValue() {
    skipBlanks();
    const char c = *pos_;
    if (c == '\0') throw OpalErrorJsonParseError("unexpected end of string or missing JSON value");
    if (c == '"' || c == '\'') {
        writer_->writeString(parseString());
    } else if (c == '+' || c == '-' || isDigit(c)) {
        parseNumber();
    } else if (c == '[') {
        parseArray();
    } else if (c == '{') {
        parseObject();
    } else if (std::strncmp(pos_, "true", 4) == 0) {
        // Only the prefix is compared: "truex" yields true and leaves the cursor at "x", which the
        // caller then refuses.
        writer_->append(kTrue);
        pos_ += 4;
    } else if (std::strncmp(pos_, "false", 5) == 0) {
        writer_->append(kFalse);
        pos_ += 5;
    } else if (std::strncmp(pos_, "null", 4) == 0) {
        writer_->append(kNull);
        pos_ += 4;
    } else {
        fail("syntax error at '", pos_, "', expected JSON value");
    }
    skipBlanks();
    return pos_;
}

// The view refers to the text itself when there are no escapes, otherwise to unescaped_, which the
// next string with escapes overwrites. Use it before parsing on.
std::string_view OpalJsonParser::parseString() {
    const char quote = *pos_++;
    const char* run = pos_;
    skipUnescaped(quote);
    if (*pos_ == quote) {
        const std::string_view plain(run, static_cast<size_t>(pos_ - run));
        ++pos_;
        return plain;
    }
    // From the first escape on, character by character: a scan for the
    // plain runs between escapes costs more than it saves where they are
    // short, and a peer may send escapes in a row.
    unescaped_.assign(run, static_cast<size_t>(pos_ - run));
    for (;;) {
        const char c = *pos_;
        if (c == '\0') {
            throw OpalErrorJsonParseError(
                "syntax error in string: missing closing quote (unexpected end of string)");
        }
        if (c == quote) {
            ++pos_;
            return unescaped_;
        }
        if (c == '\\') {
            parseEscape(unescaped_);
        } else {
            unescaped_ += c;
            ++pos_;
        }
    }
}

void OpalJsonParser::skipUnescaped(char quote) {
    // strcspn stops at the terminating NUL as well, so an unclosed string does not carry the
    // cursor past the end.
    pos_ += std::strcspn(pos_, quote == '"' ? "\"\\" : "'\\");
}

void OpalJsonParser::parseEscape(std::string& out) {
    const char e = pos_[1];
    // The two tables run in parallel: "n" is at index 6 of kFrom, and the newline at index 6 of
    // kTo.
    static const char kFrom[] = "\"'/\\bfnrtv";
    static const char kTo[] = "\"'/\\\b\f\n\r\t\v";
    // strchr would find the terminator for a NUL, so the end of the text is kept away from the
    // table.
    if (e != '\0') {
        if (const char* known = std::strchr(kFrom, e)) {
            out += kTo[known - kFrom];
            pos_ += 2;
            return;
        }
    }
    if (e != 'u')
        throw OpalErrorJsonParseError(std::string("syntax error in string: unknown escape sequence '\\") + e +
                                      "'");
    uint32_t codePoint = readEscapedUnit(pos_ + 2);
    pos_ += 6;
    // A high surrogate joins the low one escaped right after it; a surrogate
    // left alone has no UTF-8 and becomes U+FFFD.
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && pos_[0] == '\\' && pos_[1] == 'u') {
        const uint32_t low = readEscapedUnit(pos_ + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            // The escapes D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. If the
            // second unit is not a low surrogate, the cursor stays before it and it is read as an
            // escape of its own.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            pos_ += 6;
        }
    }
    appendUtf8(out, codePoint);
}

uint32_t OpalJsonParser::readEscapedUnit(const char* digits) {
    // Each digit is tested for the end of the text before the four are copied, so a text cut short
    // is not read beyond its NUL.
    for (int i = 0; i < 4; ++i) {
        if (digits[i] == '\0')
            throw OpalErrorJsonParseError("syntax error in string: unexpected end of string in \\u espace");
    }
    // Four hexadecimal digits exactly: a sign or blanks that strtoul would
    // accept are refused, so the unit never exceeds 16 bits.
    const std::string four(digits, 4);
    for (char d : four) {
        if (!isHexDigit(d))
            throw OpalErrorJsonParseError("syntax error in string: syntax error in \\u espace '" + four +
                                          "'");
    }
    return static_cast<uint32_t>(std::strtoul(four.c_str(), nullptr, 16));
}

void OpalJsonParser::parseNumber() {
    const char* start = pos_;
    char* stop = nullptr;
    errno = 0;
    // Base 0 accepts more than JSON does: "0x1F" is 31 and "010" is 8.
    const unsigned long long value = std::strtoull(start, &stop, 0);
    // Kept for later, since a floating point text may begin with too many digits for an integer
    // and still be a valid double.
    const bool rangeError = errno == ERANGE;
    // The character where the integer ends decides: "1.5" stops at the dot and is read again as a
    // double, and so is "0x1p4", giving 16.0. In "0x1e5" the e is a hexadecimal digit, so it stays
    // the integer 485.
    if (*stop != '\0' && std::strchr(".eEpP", *stop)) {
        errno = 0;
        const double d = std::strtod(start, &stop);
        if (stop == start) fail("syntax error at '", start, "' in floating point value");
        // A subnormal result also reports a range error, but it is the exact
        // double of the text (the printers write such values): only overflow
        // and underflow to zero are refused.
        if (errno == ERANGE && (d == 0.0 || std::isinf(d))) {
            fail("floating point value out of range at '", start, "' (must be representable as double)");
        }
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        writer_->append(kDoubleHeader);
        writer_->append(bits);
        pos_ = stop;
        return;
    }
    if (stop == start) fail("syntax error at '", start, "' in integer");
    const char* const outOfRange = "' (must be representable as uint64_t or int64_t)";
    if (rangeError) fail("integer value out of range at '", start, outOfRange);
    if (*start == '-') {
        // strtoull has negated the magnitude modulo 2^64.
        const uint64_t magnitude = 0 - static_cast<uint64_t>(value);
        // For "-5" value is 2^64 - 5 and magnitude 5. A magnitude of 2^63 is still accepted, being
        // the lowest int64_t; one more is refused.
        if (magnitude > (uint64_t{1} << 63)) fail("integer value out of range at '", start, outOfRange);
        writer_->writeS64(static_cast<int64_t>(0 - magnitude));
    } else {
        writer_->writeU64(value);
    }
    pos_ = stop;
}

void OpalJsonParser::parseArray() {
    Nesting nesting(*this, pos_);
    ++pos_;
    // A failed attempt has moved neither the cursor nor the writer, so the general form starts
    // afresh from the same place.
    if (parseU64Array()) return;
    const size_t header = writer_->size();
    // Header and count are reached by index later, because the writer's storage may move as it
    // grows. "[true]" ends as three words: the header with length 3, the count 1 and the value.
    writer_->append(kPlaceholder);
    writer_->append(0);
    skipBlanks();
    if (*pos_ != ']') {
        for (;;) {
            parseValue();
            ++(*writer_)[header + 1];
            if (*pos_ == ',') {
                ++pos_;
                if (*pos_ == ']') break;
            } else if (*pos_ == ']') {
                break;
            } else {
                fail("syntax error in array: expected , or ] after value at '", pos_, "'");
            }
        }
    }
    ++pos_;
    (*writer_)[header] = kArrayHeader + (writer_->size() - header);
}

// Pieces between '[' and the first ']', cut at ',': each, after leading
// blanks, an unsigned integer literal read whole. Checked piece by piece, so
// an ordinary array is told apart at its first element.
bool OpalJsonParser::parseU64Array() {
    // Collected aside and written only when the closing bracket is reached, so that giving up
    // leaves no trace in the writer.
    std::vector<uint64_t> values;
    const char* p = pos_;
    for (;;) {
        while (isBlank(*p)) ++p;
        // strtoull would accept the sign and return the negated value as a large unsigned one.
        if (*p == '-') return false;
        char* stop = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(p, &stop, 0);
        // An empty array also leaves here, as no digits stand before its bracket, and is written
        // in the general form.
        if (stop == p || errno == ERANGE) return false;
        values.push_back(value);
        p = stop;
        if (*p == ']') break;
        if (*p != ',') return false;
        ++p;
        if (*p == ']') break;
    }
    writer_->reserve(values.size() + 1);
    // The number of elements is part of the header, so "[1,2,3]" takes four words.
    writer_->append(kU64ArrayHeader + values.size());
    writer_->append(values.data(), values.size());
    pos_ = p + 1;
    return true;
}

// False leaves the cursor in place for the caller's message. Names are double-quoted or bare
// identifiers; single quotes serve for values only.
bool OpalJsonParser::parseMemberName(std::string_view& name) {
    if (*pos_ == '"') {
        name = parseString();
        return true;
    }
    if (!isLetter(*pos_) && *pos_ != '_') return false;
    const char* start = pos_;
    while (isIdentifierChar(*pos_)) ++pos_;
    name = std::string_view(start, static_cast<size_t>(pos_ - start));
    return true;
}

void OpalJsonParser::parseObject() {
    Nesting nesting(*this, pos_);
    ++pos_;
    skipBlanks();
    // A stack, because objects met while this one is being tried save their own starting places.
    saved_.push_back(pos_);
    bool isSigned = false;
    uint64_t number = 0;
    // Where an attempt returns true it must also have moved the cursor past the closing brace, as
    // nothing here does so.
    if (parse64BitMarker(isSigned, number)) {
        saved_.pop_back();
        if (isSigned) {
            writer_->writeS64(static_cast<int64_t>(number));
        } else {
            writer_->writeU64(number);
        }
        return;
    }
    pos_ = saved_.back();
    if (parseMessage()) {
        saved_.pop_back();
        return;
    }
    pos_ = saved_.back();
    saved_.pop_back();
    parsePlainObject();
}

void OpalJsonParser::parsePlainObject() {
    const size_t header = writer_->size();
    writer_->append(kPlaceholder);
    writer_->append(0);
    if (*pos_ != '}') {
        for (;;) {
            std::string_view name;
            if (!parseMemberName(name))
                fail("unexpected char in object at '", pos_, "', expected member name");
            // Written before the value is parsed, which may reuse the buffer behind name. Repeated
            // names are not checked: each is written and counted.
            writer_->writeString(name);
            ++(*writer_)[header + 1];
            skipBlanks();
            if (*pos_ != ':')
                fail("syntax error in object: expected colon after member name at '", pos_, "'");
            ++pos_;
            parseMemberValue();
            if (*pos_ == ',') {
                ++pos_;
                skipBlanks();
                if (*pos_ == '}') break;
            } else if (*pos_ == '}') {
                break;
            } else {
                fail("syntax error in object: expected , or } after value at '", pos_, "'");
            }
        }
    }
    ++pos_;
    (*writer_)[header] = kObjectHeader + (writer_->size() - header);
}

void OpalJsonParser::parseMemberValue() {
    skipBlanks();
    // Looked up after the blanks, since the key is the address where the value itself begins.
    // Words kept from an attempt are copied instead of parsed again; reading a value twice at each
    // level would mean 1024 readings at depth 10.
    const auto attempted = attemptedValues_.find(pos_);
    if (attempted == attemptedValues_.end()) {
        parseValue();
        return;
    }
    writer_->append(attempted->second.words.data(), attempted->second.words.size());
    pos_ = attempted->second.end;
    attemptedValues_.erase(attempted);
}

// Goes through the word form, so the text meets the same rules as in parseInto, and its parse
// errors pass on to the caller.
OpalValue parseJsonValue(const std::string& text) {
    OpalWordJsonWriter writer;
    OpalJsonParser().parseInto(text, writer);
    OpalValue value;
    OpalWordJsonReader(writer.data(), writer.data() + writer.size()).readValue(value);
    return value;
}

}  // namespace r0main
}  // namespace opal
