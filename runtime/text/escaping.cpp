#include "runtime/text/escaping.h"

#include "runtime/text/identifiers.h"

#include <cstdio>

namespace glr {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that isHexDigit accepts; anything else gives a meaningless number.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The byte that a letter escape ("\n", "\t", ...) stands for, or -1.
int letterEscapeValue(char letter) {
    switch (letter) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        default:
            return -1;
    }
}

}  // namespace

std::string cEscapeChar(char c, char next, bool trigraphs) {
    switch (c) {
        case '\'':
            return "\\'";
        case '\\':
            return "\\\\";
        case '"':
            return "\\042";
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\r':
            return "\\r";
        default:
            break;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    const bool printable = u >= 0x20 && u <= 0x7E;
    const bool trigraphRisk = trigraphs && (c == '@' || (c == '?' && next == '?'));
    if (printable && !trigraphRisk) return std::string(1, c);
    char buf[8];
    // In C a hexadecimal escape takes in all hex digits that follow, while an octal one stops
    // after three. Byte 1 before 'a' is therefore written "\001a", but before 'z' it is "\x01z".
    // Either form is four characters, so buf has room.
    std::snprintf(buf, sizeof buf, isHexDigit(next) ? "\\%03o" : "\\x%02x", u);
    return buf;
}

std::string cEscape(const std::string& text, bool trigraphs) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += cEscapeChar(text[i], i + 1 < text.size() ? text[i + 1] : '\0', trigraphs);
    }
    return out;
}

// The byte has no successor here, so a numeric escape takes the hexadecimal form.
std::string quoteChar(char c, char quote) {
    return quote + cEscapeChar(c, '\0', false) + quote;
}

std::string quoteText(const std::string& text, char quote) {
    return quote + cEscape(text, false) + quote;
}

// Only the outer quotes go; escapes inside stay and need cUnescape.
std::string unquote(const std::string& text) {
    if (text.size() >= 2) {
        const char q = text.front();
        if ((q == '"' || q == '\'' || q == '`') && text.back() == q) return text.substr(1, text.size() - 2);
    }
    return text;
}

std::string cUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == n) break;  // a lone backslash at the end is dropped
        const char c = text[i];
        if (isOctalDigit(c)) {
            int value = 0;
            // Up to three digits are read, so "\101" gives 65, 'A'. The loop ends one past the
            // last digit, and the step back makes up for the outer loop's increment.
            for (size_t k = 0; k < 3 && i < n && isOctalDigit(text[i]); ++k, ++i)
                value = value * 8 + (text[i] - '0');
            --i;
            out.push_back(static_cast<char>(value));
        } else if (c == 'x') {
            int value = 0;
            // At most two digits are taken, so "\x41b" is 'A' followed by 'b'. Here i stays on the
            // last digit used, and an 'x' without digits gives a zero byte.
            for (size_t k = 0; k < 2 && i + 1 < n && isHexDigit(text[i + 1]); ++k, ++i) {
                value = value * 16 + hexValue(text[i + 1]);
            }
            out.push_back(static_cast<char>(value));
        } else {
            const int letter = letterEscapeValue(c);
            // Any other character stands for itself, which covers escaped quotes and backslashes.
            out.push_back(letter >= 0 ? static_cast<char>(letter) : c);
        }
    }
    return out;
}

std::string toDoubleQuotedLiteral(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    // Newlines and other control bytes are copied unchanged.
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string identifierOrLiteral(const std::string& text) {
    // The empty text is no identifier, so it becomes a pair of double quotes and stays visible in
    // a joined list.
    return isIdentifier(text) ? text : toDoubleQuotedLiteral(text);
}

std::string joinTexts(const std::vector<std::string>& texts, const std::string& separator, bool quote) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += quote ? identifierOrLiteral(texts[i]) : texts[i];
    }
    return out;
}

}  // namespace glr
