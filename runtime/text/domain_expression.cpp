/*
 * Turns a flat list such as "a(b, c), d(e)" into entries of trimmed spans, and prints single
 * entries back. A DomainParser lives for one call: run() walks the list entry by entry,
 * readItems() takes over inside the parentheses and moves the shared position past the closing
 * one, and fail() writes the report and builds the failure result. When the range runs out too
 * early the result carries the end argument as given; other errors carry the offending position.
 */
#include "runtime/text/domain_expression.h"

#include "runtime/text/char_class.h"
#include "runtime/text/shown_text.h"

namespace glr {

namespace {

class DomainParser {
public:
    DomainParser(const std::string& text, std::vector<DomainEntry>& out, std::ostream* err, size_t begin,
                 size_t end)
        : text_(text), out_(out), err_(err), origin_(begin), end_(end), limit_(scanLimit(text, end)) {}

    std::pair<bool, size_t> run();

private:
    enum class ItemsEnd { Closed, Unclosed };

    ItemsEnd readItems(size_t& pos, DomainEntry& entry);
    std::pair<bool, size_t> fail(const char* message, size_t caret, size_t result);

    const std::string& text_;
    std::vector<DomainEntry>& out_;
    std::ostream* err_;
    const size_t origin_;
    // The caller's end, possibly npos, is kept for the results; reads are bounded by limit_, which
    // is clamped to the text length.
    const size_t end_;
    const size_t limit_;
};

std::pair<bool, size_t> DomainParser::run() {
    size_t pos = origin_ < limit_ ? skipBlanks(text_, origin_, limit_) : limit_;
    if (pos >= limit_) return {true, end_};
    for (;;) {
        const size_t start = pos;
        // The name is whatever stands before the next '(', so it may hold inner blanks or commas.
        const size_t paren = text_.find('(', start);
        if (paren == std::string::npos || paren >= limit_)
            return fail("Expected to find '(' : ", limit_, end_);
        if (paren == start) return fail("Expected to find name : ", start, start);
        // The character at start is neither blank nor the '(', so trimming backwards stops there
        // at the latest.
        size_t nameEnd = paren;
        while (isBlankChar(text_[nameEnd - 1])) --nameEnd;
        // The entry is stored first so that readItems can fill it in place; an unclosed list takes
        // it out again, which leaves only complete entries.
        out_.push_back(DomainEntry{TextSpan(text_, start, nameEnd), {}});
        pos = skipBlanks(text_, paren + 1, limit_);
        if (pos >= limit_ || readItems(pos, out_.back()) == ItemsEnd::Unclosed) {
            out_.pop_back();
            return fail("Expected ')': ", limit_, end_);
        }
        pos = skipBlanks(text_, pos, limit_);
        if (pos >= limit_) return {true, end_};
        if (text_[pos] != ',') return fail("Expected ',': ", pos, pos);
        pos = skipBlanks(text_, pos + 1, limit_);
        if (pos >= limit_) return fail("Expected more after ',': ", limit_, end_);
    }
}

// Reads the items from `pos` (the first non-blank after '('); on a closed
// list leaves `pos` after the ')'.
DomainParser::ItemsEnd DomainParser::readItems(size_t& pos, DomainEntry& entry) {
    // itemEnd stays one past the last non-blank character seen, which trims the item's tail. In
    // "a(b, c(d))" the items are [2, 3) and [5, 9); the ')' at 8 only brings depth back to 0.
    size_t itemStart = pos;
    size_t itemEnd = pos;
    unsigned long depth = 0;
    while (pos < limit_) {
        const char c = text_[pos];
        if (c == ',' && depth == 0) {
            entry.items.emplace_back(text_, itemStart, itemEnd);
            pos = itemStart = itemEnd = skipBlanks(text_, pos + 1, limit_);
            continue;
        }
        // An item is added even when nothing stood before the delimiter, so "a()" yields one empty
        // item.
        if (c == ')' && depth == 0) {
            entry.items.emplace_back(text_, itemStart, itemEnd);
            ++pos;
            return ItemsEnd::Closed;
        }
        // A ')' at depth 0 has already returned above, so the unsigned depth cannot wrap.
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (!isBlankChar(c)) itemEnd = pos + 1;
        ++pos;
    }
    return ItemsEnd::Unclosed;
}

std::pair<bool, size_t> DomainParser::fail(const char* message, size_t caret, size_t result) {
    if (err_ != nullptr) {
        // The padding is as wide as the message, and the caret is counted from origin_ because
        // only the scanned range is echoed.
        const std::string padding(std::char_traits<char>::length(message), ' ');
        const std::string shown = clampedSubstr(text_, origin_, limit_ > origin_ ? limit_ - origin_ : 0);
        const std::string indent = escapedIndent(shown, caret > origin_ ? caret - origin_ : 0);
        *err_ << message << escaped(shown) << '\n' << padding << indent << "^--- HERE\n";
    }
    return {false, result};
}

}  // namespace

std::pair<bool, size_t> parseDomainExpression(const std::string& text, std::vector<DomainEntry>& out,
                                              std::ostream* err, size_t begin, size_t end) {
    return DomainParser(text, out, err, begin, end).run();
}

void writeDomainEntry(const DomainEntry& entry, std::ostream& os) {
    os << entry.name.text << '(';
    for (size_t i = 0; i < entry.items.size(); ++i) os << (i ? ", " : "") << entry.items[i].text;
    os << ')';
}

}  // namespace glr
