// Reads JSON text into a JSONValue, one character of lookahead at a time.
// Accepts hexadecimal unsigned integers ("0x1F"), "\u" escapes from 0000 to
// 00FF (one byte each) and printable ASCII as raw string characters. Bad text
// never throws: parse() answers false and errorText() explains, with line and
// column of every problem met on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "framework/json/json_value.h"

namespace loom {

class JSONReader {
public:
    // Deepest nesting of objects and arrays accepted. Values are parsed,
    // copied, compared, written and destroyed recursively, and parsing may run
    // on a simulation thread with a 256 KiB stack: this bound keeps all of
    // them well inside it, also in sanitizer builds.
    static constexpr unsigned kMaxDepth = 128;

    // The character peek() answers at the end of the input; it matches no
    // character the parser looks for.
    static constexpr int kEnd = -1;

    JSONReader() = default;
    JSONReader(const JSONReader&) = delete;
    JSONReader& operator=(const JSONReader&) = delete;

    virtual int peek() = 0;
    virtual void advance() = 0;
    virtual int get();
    virtual bool atEnd() = 0;
    virtual void reportError(const char* message);
    virtual bool parsePair(std::string& key, JSONValue& value);
    virtual bool parseString(std::string& text);
    virtual ~JSONReader() = default;

    // Reads one value into `out`; on failure `out` is Null. Unless
    // `allowTrailing`, text after the value is recorded but not refused.
    bool parse(JSONValue& out, bool allowTrailing);
    // The latest error records, at most kMaxErrorBytes of them: every value
    // read leaves records of the alternatives it is not, so a long text would
    // otherwise leave several times its own size of them.
    std::string errorText() const;
    static constexpr std::size_t kMaxErrorBytes = 64 * 1024;

    // The elements of the array that is member `key` of the outermost Object
    // go to `take`, one by one as each is read, and are not kept: the member
    // holds an empty Array. A long list then costs what `take` keeps of it,
    // not a tree of its elements. An exception from `take` ends the parse.
    void streamMemberElements(std::string key, std::function<void(JSONValue&&)> take);

    bool parseValue(JSONValue& out);
    bool parseNumber(JSONValue& out);
    bool parseHexDigits(uint64_t& value);
    bool parseObject(JSONValue& obj);
    bool parseMembers(JSONValue& obj);
    bool parseArray(JSONValue& arr);
    bool parseElements(JSONValue& arr);
    bool parseStringBody(std::string& text);
    bool parseChar(char& c);

protected:
    // Updates line and column for the consumed character `c`.
    void countConsumed(int c);

    uint32_t line = 0;
    uint32_t column = 0;

private:
    bool is(int c);         // not at the end and the current character is c
    bool consumeIf(int c);  // is(c), and then consume it
    bool matchLiteral(const char* rest);
    void skipWhitespace();
    bool enterNested();

    std::deque<std::string> errors_;
    std::size_t errorBytes_ = 0;
    unsigned depth_ = 0;
    std::string streamedKey_;
    std::function<void(JSONValue&&)> takeElement_;
    // Inside the value of the streamed member, and whether it was met.
    bool inStreamedMember_ = false;
    bool streamedSeen_ = false;
};

}  // namespace loom
