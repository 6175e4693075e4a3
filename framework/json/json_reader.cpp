/*
 * Parses JSON text by recursive descent, with hexadecimal integers as an addition. parse calls
 * parseValue, which tries literals, number, string, object and array in that order; objects and
 * arrays call back into it for their contents. Characters are consumed as they are matched and
 * there is no way back, so what a failed alternative has consumed is gone for the next one. Failed
 * attempts also record errors, so errorText() can hold records after a parse that succeeded.
 * Elements of one chosen top-level member can go to a callback instead of into the result.
 */
#include "framework/json/json_reader.h"

#include <charconv>
#include <limits>
#include <locale>
#include <sstream>

namespace loom {

namespace {

bool isWhitespace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(int c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isPrintable(int c) {
    return c >= 0x20 && c <= 0x7E;
}

unsigned hexValue(int c) {
    if (isDigit(c)) return static_cast<unsigned>(c - '0');
    // Setting bit 0x20 folds upper case into lower: 'F' (0x46) becomes 'f' (0x66), which gives 15.
    // The caller must have checked isHexDigit.
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Too large a magnitude gives the largest finite double of that sign; too
// small gives zero or a subnormal.
double toDouble(const std::string& text) {
    std::istringstream in(text);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    return value;
}

// Clamped to the nearest bound when out of range.
template <typename T>
T toInteger(const std::string& text) {
    T value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // from_chars leaves value untouched on overflow, so without this test a number that is too
    // large would come out as 0. As uint64_t, 18446744073709551616 becomes 18446744073709551615.
    if (error == std::errc::result_out_of_range)
        return text[0] == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    return value;
}

constexpr const char* kEscapeDigits = "\\u must be followed by 4 hex digits in the range 0000-00FF";
constexpr const char* kEscapeRange =
    "\\u must be followed by 4 hex digits in the range 0000-00FF. Value out of range";

}  // namespace

int JSONReader::get() {
    const int c = peek();
    advance();
    return c;
}

void JSONReader::countConsumed(int c) {
    if (c == kEnd) return;
    if (c == '\n') {
        ++line;
        // The first character consumed on the new line brings this to 1, so an error names the
        // last character consumed, not the one that was refused.
        column = 0;
    } else {
        ++column;
    }
}

void JSONReader::reportError(const char* message) {
    errors_.push_back(std::string("Error: ") + message + "\nat line " + std::to_string(line) + " column " +
                      std::to_string(column) + '\n');
    errorBytes_ += errors_.back().size();
    // Drops the oldest records first, so the latest errors survive. errorBytes_ is kept equal to
    // the total size of the records held, which errorText() uses to reserve its space.
    while (errorBytes_ > kMaxErrorBytes) {
        errorBytes_ -= errors_.front().size();
        errors_.pop_front();
    }
}

std::string JSONReader::errorText() const {
    std::string text;
    text.reserve(errorBytes_);
    for (const std::string& record : errors_) text += record;
    return text;
}

bool JSONReader::is(int c) {
    return !atEnd() && peek() == c;
}

bool JSONReader::consumeIf(int c) {
    if (!is(c)) return false;
    advance();
    return true;
}

void JSONReader::skipWhitespace() {
    while (!atEnd() && isWhitespace(peek())) advance();
}

bool JSONReader::matchLiteral(const char* rest) {
    for (; *rest; ++rest) {
        if (!consumeIf(static_cast<unsigned char>(*rest))) return false;
    }
    return true;
}

bool JSONReader::parse(JSONValue& out, bool allowTrailing) {
    skipWhitespace();
    if (!parseValue(out)) {
        out = JSONValue();
        return false;
    }
    if (!allowTrailing) {
        skipWhitespace();
        if (!atEnd()) reportError("Non-whitespace characters found after object");
    }
    return true;
}

bool JSONReader::parseValue(JSONValue& out) {
    static const struct {
        char first;
        const char* rest;
        JSONValue::Type type;
    } literals[] = {
        {'n', "ull", JSONValue::Null}, {'t', "rue", JSONValue::True}, {'f', "alse", JSONValue::False}};
    for (const auto& literal : literals) {
        if (!consumeIf(literal.first)) continue;
        if (matchLiteral(literal.rest)) {
            out = literal.type == JSONValue::Null ? JSONValue() : JSONValue(literal.type == JSONValue::True);
            return true;
        }
        reportError("Invalid value");
    }
    // Text that begins with a quote or bracket fails here first and leaves a "Number has no
    // integral part" record, but nothing is consumed, so the next alternatives start at the same
    // character.
    if (parseNumber(out)) return true;
    std::string text;
    if (parseString(text)) {
        out = JSONValue(std::move(text));
        return true;
    }
    JSONValue object = JSONValue::makeObject();
    if (parseObject(object)) {
        out = std::move(object);
        return true;
    }
    JSONValue array = JSONValue::makeArray();
    if (parseArray(array)) {
        out = std::move(array);
        return true;
    }
    return false;
}

bool JSONReader::parseNumber(JSONValue& out) {
    std::string text;
    const bool negative = consumeIf('-');
    if (negative) text = "-";
    if (consumeIf('0')) {
        if (consumeIf('x') || consumeIf('X')) {
            if (negative) {
                reportError("Negative hexadecimal number");
                return false;
            }
            uint64_t value = 0;
            if (parseHexDigits(value)) {
                out = JSONValue(value);
                return true;
            }
        }
        if (!atEnd() && isDigit(peek()) && peek() != '0') {
            advance();
            reportError("Invalid non-zero number with leading zero");
            return false;
        }
        text += '0';
    } else {
        // A minus sign is already in text, so digits are detected by growth from this size: "-"
        // alone fails.
        const std::size_t before = text.size();
        while (!atEnd() && isDigit(peek())) text += static_cast<char>(get());
        if (text.size() == before) {
            reportError("Number has no integral part");
            return false;
        }
    }
    bool floating = false;
    if (consumeIf('.')) {
        text += '.';
        const std::size_t before = text.size();
        while (!atEnd() && isDigit(peek())) text += static_cast<char>(get());
        if (text.size() == before) {
            reportError("Number has a decimal point but no fractional digits");
            return false;
        }
        floating = true;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
        text += static_cast<char>(get());
        if (!atEnd() && (peek() == '+' || peek() == '-')) text += static_cast<char>(get());
        const std::size_t before = text.size();
        while (!atEnd() && isDigit(peek())) text += static_cast<char>(get());
        if (text.size() == before) {
            reportError("Number has exponent with no digits");
            return false;
        }
        floating = true;
    }
    // The spelling decides the type: 5 is stored from a uint64_t, -5 from an int64_t, and 5.0 or
    // 5e0 from a double.
    if (floating) {
        out = JSONValue(toDouble(text));
    } else if (negative) {
        out = JSONValue(toInteger<int64_t>(text));
    } else {
        out = JSONValue(toInteger<uint64_t>(text));
    }
    return true;
}

bool JSONReader::parseHexDigits(uint64_t& value) {
    if (atEnd() || !isHexDigit(peek())) return false;
    value = 0;
    do {
        value = value * 16 + hexValue(get());  // wraps modulo 2^64 by design
    } while (!atEnd() && isHexDigit(peek()));
    return true;
}

// Raises depth_ only when it returns true; the caller must then set up a DepthGuard, and must not
// do so after false.
bool JSONReader::enterNested() {
    if (depth_ < kMaxDepth) {
        ++depth_;
        return true;
    }
    reportError("Objects and arrays nested more than 128 levels deep");
    return false;
}

namespace {

// Takes back one successful enterNested on each way out of the scope, exceptions included, so that
// depth_ matches the brackets still open. The streamed member is recognised by depth_, so it
// depends on this as much as the nesting limit does.
struct DepthGuard {
    unsigned& depth;
    ~DepthGuard() { --depth; }
};

}  // namespace

bool JSONReader::parseObject(JSONValue& obj) {
    // The bracket is tested first, so a value of another kind neither counts as a level nor
    // reports the nesting limit.
    if (!is('{') || !enterNested()) return false;
    DepthGuard guard{depth_};
    advance();
    skipWhitespace();
    if (consumeIf('}')) return true;
    skipWhitespace();
    if (!parseMembers(obj)) return false;
    skipWhitespace();
    return consumeIf('}');
}

bool JSONReader::parseMembers(JSONValue& obj) {
    for (bool first = true;; first = false) {
        std::string key;
        JSONValue value;
        if (!parsePair(key, value)) {
            // A trailing comma ends up here: in {"a":1,} parsePair fails on '}' and, as first is
            // false by then, this message follows its errors.
            if (!first) reportError("Invalid object, expecting another member after ','");
            return false;
        }
        // A repeated name replaces the earlier value: {"a":1,"a":2} leaves 2.
        obj.member(key) = std::move(value);
        skipWhitespace();
        if (!consumeIf(',')) return true;
        skipWhitespace();
    }
}

// Call before parse. When the outermost object has a member of this name whose value is an array,
// take receives its elements one by one and the array in the result stays empty. Parsing can still
// fail after elements were handed over, so the receiver must be able to discard them.
void JSONReader::streamMemberElements(std::string key, std::function<void(JSONValue&&)> take) {
    streamedKey_ = std::move(key);
    takeElement_ = std::move(take);
}

bool JSONReader::parsePair(std::string& key, JSONValue& value) {
    if (!parseString(key)) return false;
    // Elements already taken cannot give way to a later member of the same
    // name, as other members do. The refusal comes before the value, which
    // no other alternative then takes for the whole text.
    const bool streamed = takeElement_ && depth_ == 1 && key == streamedKey_;
    if (streamed && streamedSeen_) {
        reportError(("Member \"" + key + "\" appears twice").c_str());
        return false;
    }
    skipWhitespace();
    if (!consumeIf(':')) return false;
    skipWhitespace();
    if (streamed) inStreamedMember_ = streamedSeen_ = true;
    const bool parsed = parseValue(value);
    if (streamed) inStreamedMember_ = false;
    if (parsed) return true;
    reportError("Invalid pair");
    return false;
}

bool JSONReader::parseArray(JSONValue& arr) {
    if (!is('[') || !enterNested()) return false;
    DepthGuard guard{depth_};
    advance();
    skipWhitespace();
    if (consumeIf(']')) return true;
    skipWhitespace();
    if (!parseElements(arr)) return false;
    skipWhitespace();
    return consumeIf(']');
}

bool JSONReader::parseElements(JSONValue& arr) {
    for (;;) {
        JSONValue element;
        if (!parseValue(element)) return false;
        // The outermost object is level 1 and the chosen member's array level 2. With
        // {"k":[1,[2,3]]} and k chosen, the callback gets 1 and then [2,3]; the 2 and the 3 are
        // read at level 3 and appended normally.
        if (inStreamedMember_ && depth_ == 2)
            takeElement_(std::move(element));
        else
            arr.append(std::move(element));
        skipWhitespace();
        if (!consumeIf(',')) return true;
        skipWhitespace();
    }
}

bool JSONReader::parseString(std::string& text) {
    if (consumeIf('"')) {
        // The empty string is settled here because parseStringBody requires at least one
        // character. text is only appended to, so callers pass an empty one.
        if (consumeIf('"')) return true;
        if (parseStringBody(text) && consumeIf('"')) return true;
    }
    reportError("Invalid string");
    return false;
}

bool JSONReader::parseStringBody(std::string& text) {
    if (is('"')) return false;
    char c = 0;
    if (!parseChar(c)) return false;
    text += c;
    while (!is('"') && parseChar(c)) text += c;
    return true;
}

bool JSONReader::parseChar(char& c) {
    if (consumeIf('\\')) {
        if (is('"') || is('\\') || is('/')) {
            c = static_cast<char>(get());
            return true;
        }
        static const char kEscapeLetters[] = "bfnrtu";
        static const char kEscapedControls[] = "\b\f\n\r\t";
        const int letter = atEnd() ? kEnd : peek();
        // The length 6 leaves out the terminating null. The position in kEscapeLetters selects the
        // control character: 'n' is at 2, where kEscapedControls has the newline; 'u' has no
        // counterpart and is handled below.
        const char* found = letter == kEnd
                                ? nullptr
                                : std::char_traits<char>::find(kEscapeLetters, 6, static_cast<char>(letter));
        if (!found) return false;
        advance();
        if (letter != 'u') {
            c = kEscapedControls[found - kEscapeLetters];
            return true;
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            if (atEnd() || !isHexDigit(peek())) {
                reportError(kEscapeDigits);
                return false;
            }
            value = value * 16 + hexValue(get());
        }
        if (value > 0xFF) {
            reportError(kEscapeRange);
            return false;
        }
        c = static_cast<char>(value);
        return true;
    }
    // Raw control characters, 0x7F and bytes above it are refused; a tab inside a string has to be
    // written as an escape.
    if (!atEnd() && isPrintable(peek())) {
        c = static_cast<char>(get());
        return true;
    }
    return false;
}

}  // namespace loom
