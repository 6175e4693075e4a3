#pragma once
// The printer behind the five JSON text forms: one walk over the words whose
// output differs only as the form's style says.

#include <cstdint>
#include <ostream>

namespace opal {
namespace r0main {

struct OpalJsonPrintStyle {
    enum Numbers { Plain, Markers, Annotated };

    const char* itemSeparator;  // between items; indented forms add a line feed
    const char* nameSeparator;  // between a member name and its value
    bool indented;
    bool quoteNames;
    Numbers numbers;       // Annotated also brings the other comments
    bool shortestDoubles;  // else the stream's precision

    // The style of a format number 0 to 4, or null.
    static const OpalJsonPrintStyle* forFormat(unsigned format);
};

class OpalJsonPrintEngine {
public:
    OpalJsonPrintEngine(const OpalJsonPrintStyle& style, const uint64_t*& position, const uint64_t* end,
                        std::ostream& out)
        : style_(style), pos_(position), end_(end), out_(out) {}

    // Prints one value; returns 0 or E_wordjson_encoding_error.
    int print(unsigned depth, bool quoted);

private:
    // An open array or object; items and the closing follow the style.
    struct Container {
        unsigned depth;
        bool empty = true;
    };

    bool value(unsigned depth, bool quoted);
    bool message(unsigned depth);
    bool requestMembers(unsigned depth, const uint64_t* header, Container& members);
    bool responseMembers(unsigned depth, const uint64_t* header, Container& members);
    bool array(unsigned depth);
    bool object(unsigned depth);
    bool u64Array(uint64_t count, unsigned depth);
    void word(uint64_t word);
    bool byteArray(uint64_t byteCount, unsigned depth);
    bool reserved(unsigned topByte, char openBracket, char closeBracket, unsigned depth);
    bool string(const char* chars, uint64_t length, bool quoted);

    // Writes the encoding-error text, moves to the end and returns false.
    bool fail(const char* text);
    bool fail(const std::string& text) { return fail(text.c_str()); }
    // Whether n more words follow the position before the end.
    bool have(uint64_t n) const { return n <= static_cast<uint64_t>(end_ - pos_); }

    Container open(char bracket, unsigned depth);
    void item(Container& container);
    void memberName(Container& container, const char* name);
    void close(Container& container, char bracket);
    void indent(unsigned depth);

    void unsignedNumber(uint64_t value);
    void signedNumber(int64_t value);
    void errorCode(int32_t code);
    void hexWord(uint64_t word);
    void doubleNumber(uint64_t bits);

    const OpalJsonPrintStyle& style_;
    const uint64_t*& pos_;
    const uint64_t* const end_;
    std::ostream& out_;
};

}  // namespace r0main
}  // namespace opal
