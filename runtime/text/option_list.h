// A checker for comma-separated option lists that points at offending
// entries with carets; the list is shown escaped for a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace glr {

struct OptionListItem {
    size_t position = 0;  // first non-space character in the whole text
    size_t length = 0;    // of the trimmed entry
    std::string text;     // trimmed of spaces; tabs are kept
    bool found = false;
};

class OptionList {
public:
    explicit OptionList(const std::string& text);

    // Matches the entries against one group of alternatives. Returns the
    // index of the matched name, or `defaultIndex` when none matched, and
    // true; (0, false) when several entries matched, after writing the
    // conflict with carets under each of them.
    std::pair<size_t, bool> checkGroup(std::ostream& os, const std::string& conflictMessage,
                                       const std::string& description, const char* const* names, size_t count,
                                       size_t defaultIndex);
    // True when every entry matched some group; otherwise writes the
    // unmatched entries with carets and the list of groups.
    bool reportUnknown(std::ostream& os, const std::string& message);
    void dump(std::ostream& os) const;

    const std::vector<OptionListItem>& items() const { return items_; }
    uint32_t errorCount() const { return errorCount_; }

private:
    // Spaces up to `indent` plus the item's column in the escaped text, then
    // a run of '^' under the item (at least one).
    void writeCarets(std::ostream& os, const OptionListItem& item, size_t indent) const;
    void writeCaretLine(std::ostream& os, const OptionListItem& item) const;
    void writeEcho(std::ostream& os, const std::string& message) const;

    std::string text_;
    std::vector<OptionListItem> items_;
    std::string report_;
    uint32_t errorCount_ = 0;
};

}  // namespace glr
