#pragma once
// The JSON text parser: one JSON text becomes one WordJSON value appended to
// a writer. The grammar is relaxed (single-quoted strings, identifiers as
// member names, hexadecimal and octal integers, trailing commas) and knows
// two object shapes of its own: 64-bit marker objects and JSON-RPC messages.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

class OpalJsonParser {
public:
    // Arrays and objects may nest this deep; deeper text is refused, so that
    // text from a peer cannot exhaust the stack.
    static constexpr unsigned kMaxNesting = 256;

    // Parses the whole text as one value and appends it to the writer. Throws
    // OpalErrorJsonParseError for every syntax error; the conversion of
    // message objects passes on the WordJSON reader's and writer's errors.
    void parseInto(const std::string& text, OpalWordJsonWriter& writer);

    // One value at the position (blanks around it skipped); returns the new
    // position.
    const char* parseValue();
    // A string literal whose quote is the character at the position. The view
    // is into the text, or, for a literal with escapes, into a buffer that the
    // next literal reuses.
    std::string_view parseString();
    // The 64-bit marker shape on an object whose '{' and blanks are consumed;
    // false leaves the position for the caller to rewind.
    bool parse64BitMarker(bool& isSigned, uint64_t& value);
    // The JSON-RPC message shape on the same object; true when the message was
    // appended and the position is after its '}'.
    bool parseMessage();

private:
    class Nesting;
    struct MessageShape;

    [[noreturn]] void fail(const std::string& before, const char* at, const std::string& after) const;
    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void skipBlanks() {
        while (isBlank(*pos_)) ++pos_;
    }
    // A double-quoted string or an identifier; false when neither starts
    // here. The name is a view as parseString gives one.
    bool parseMemberName(std::string_view& name);
    void parseNumber();
    void parseArray();
    bool parseU64Array();
    void parseObject();
    void parsePlainObject();
    // Moves the position to the first quote, backslash or end of text.
    void skipUnescaped(char quote);
    void parseEscape(std::string& out);
    // The 16-bit unit of the four hexadecimal digits after a "\\u".
    static uint32_t readEscapedUnit(const char* digits);
    bool readMessageMember(std::string_view name, MessageShape& shape);
    void appendMessage(const MessageShape& shape);

    // A member value parsed by a failed message attempt, kept for the plain
    // object that parses the same text next: without it every nesting level
    // would parse its inner levels again, doubling the work per level.
    struct AttemptedValue {
        std::vector<uint64_t> words;
        const char* end;
    };
    void parseMemberValue();

    const char* pos_ = nullptr;
    std::vector<const char*> saved_;
    std::string unescaped_;
    std::map<const char*, AttemptedValue> attemptedValues_;
    OpalWordJsonWriter* writer_ = nullptr;
    unsigned nesting_ = 0;
};

// Parses a whole JSON text and reads its one value.
OpalValue parseJsonValue(const std::string& text);

}  // namespace r0main
}  // namespace opal
