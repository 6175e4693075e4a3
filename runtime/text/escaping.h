// Backslash escaping and unescaping, quoting and unquoting of byte texts.
#pragma once

#include <string>
#include <vector>

namespace glr {

// One byte as a C escape; `next` is the byte that follows it (0 at the end),
// which decides between octal and hexadecimal numeric escapes. With
// `trigraphs` the at sign and a '?' followed by '?' are escaped numerically too.
std::string cEscapeChar(char c, char next, bool trigraphs);
// Every byte of `text` escaped as by cEscapeChar.
std::string cEscape(const std::string& text, bool trigraphs);
// The escaped byte or text between two `quote` characters.
std::string quoteChar(char c, char quote);
std::string quoteText(const std::string& text, char quote);
// Removes one pair of matching '"', '\'' or '`' around a text of at least
// two characters; any other text is returned unchanged.
std::string unquote(const std::string& text);
// Reverses backslash escapes (octal, hexadecimal and the letter escapes).
std::string cUnescape(const std::string& text);
// Backslashes and double quotes escaped, double quotes around.
std::string toDoubleQuotedLiteral(const std::string& text);
// The text itself when it is an identifier, else its double-quoted literal.
std::string identifierOrLiteral(const std::string& text);
// The texts joined with `separator`, each as identifierOrLiteral when `quote`.
std::string joinTexts(const std::vector<std::string>& texts, const std::string& separator, bool quote);

}  // namespace glr
