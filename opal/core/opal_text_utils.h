#pragma once
// The Opal layer's own text and number helpers. They are separate from the
// like-named helpers of the runtime (whose rules differ) and keep no state.
// Characters are bytes; case folding and character classes are ASCII.

#include <cstdarg>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace opal {
namespace r0main {

// Matching and comparing.
// Glob match: "?" one character, "*" any run, "[...]" a class ("!" negates,
// ranges "a-z", a leading "]" or "-" is a member), "\" quotes the next one.
bool wildcardMatch(const char* pattern, const char* text);
bool wildcardMatch(const std::string& pattern, const std::string& text);
bool startsWith(const std::string& text, const std::string& prefix);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool equalsNoCase(std::string_view a, std::string_view b);
bool containsText(const std::string& text, std::string_view part);
// True when name is prefix, or begins with prefix followed by "."; an empty
// prefix matches everything.
bool isNameOrChildOf(const std::string& name, const std::string& prefix);

// Parsing. The parsers never throw: unreadable text sets error.
bool parseBool(const std::string& text, bool& error);
uint64_t parseSizeWithSuffix(const std::string& text, bool& error);
bool looksLikeFloat(const std::string& text);
bool isValidUtf8(std::string_view bytes);
uint64_t getEnvU64(const char* name, uint64_t defaultValue);

// Transforming.
std::string stripWhitespace(const std::string& text);
std::string toLowerCase(std::string text);
void replaceAllOccurrences(std::string& text, std::string_view from, std::string_view to);
std::string makeCanonicalName(const std::string& text);
std::vector<std::string> splitString(const std::string& text, char separator, int maxSplits = 0,
                                     bool trim = false, bool skipEmpty = false);

// Formatting.
std::string formatNumber(uint64_t value, const char* format);
std::string formatHexNumber(uint64_t value, int width, bool prefix, bool lowerCase);
std::string formatScaledNumber(int precision, bool powersOf1024, bool integerWhenUnscaled, double value);
std::string formatBytesHex(const std::vector<uint8_t>& bytes, std::string_view separator, bool pad);
std::string formatWordsHex(const std::vector<uint64_t>& words, const std::string& separator, bool pad);
void printU64Array(std::ostream& out, const std::vector<uint64_t>& words);
std::ostream& writeJsonString(std::ostream& out, const char* chars, size_t length, bool quoted);
std::string quoteString(const std::string& text, bool quoted);
std::ostream& printQuotedStringList(std::ostream& out, const std::vector<std::string>& list);
std::string stringvprintf(const char* format, va_list args);

// System.
int getProcessId();
void setCurrentThreadName(std::string_view name);

}  // namespace r0main
}  // namespace opal
