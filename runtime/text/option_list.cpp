/*
 * Splits an option text at commas and checks the entries against groups of allowed names. The
 * constructor records where each trimmed entry stands, so that carets can later be put under it.
 * Each checkGroup call marks the entries it matches and adds its names to report_. Call
 * reportUnknown after the last group, because it treats every entry still unmarked as unknown.
 */
#include "runtime/text/option_list.h"

#include <algorithm>

#include "runtime/text/shown_text.h"
#include "runtime/text/string_helpers.h"

namespace glr {

namespace {

const char* nameAt(const char* const* names, size_t i) {
    return names[i] != nullptr ? names[i] : "";
}

}  // namespace

OptionList::OptionList(const std::string& text) : text_(text) {
    report_.reserve(8000);
    std::vector<std::string> pieces;
    // Empty pieces are kept, since offset is rebuilt from the piece sizes and a dropped piece
    // would shift every later position.
    splitString(text, ",", false, pieces, false);
    size_t offset = 0;
    for (const std::string& piece : pieces) {
        OptionListItem item;
        const size_t first = piece.find_first_not_of(' ');
        if (first == std::string::npos) {
            // A blank entry keeps an empty text and spans its spaces, so it matches only an empty
            // or null name.
            item.position = offset;
            item.length = piece.size();
        } else {
            const size_t last = piece.find_last_not_of(' ');
            item.position = offset + first;
            item.length = last + 1 - first;
            item.text = piece.substr(first, item.length);
        }
        items_.push_back(std::move(item));
        // The 1 stands for the comma. In "a, bc" the second piece starts at offset 2 and its text
        // at position 3.
        offset += piece.size() + 1;
    }
}

void OptionList::writeCarets(std::ostream& os, const OptionListItem& item, size_t indent) const {
    const size_t first = escapedColumn(text_, item.position);
    const size_t last = escapedColumn(text_, item.position + item.length);
    os << std::string(indent, ' ') << escapedIndent(text_, item.position)
       << std::string(std::max<size_t>(last - first, 1), '^');
}

void OptionList::writeCaretLine(std::ostream& os, const OptionListItem& item) const {
    writeCarets(os, item, 4);
    os << '\n';
}

void OptionList::writeEcho(std::ostream& os, const std::string& message) const {
    os << message << "\n    " << escaped(text_) << '\n';
}

std::pair<size_t, bool> OptionList::checkGroup(std::ostream& os, const std::string& conflictMessage,
                                               const std::string& description, const char* const* names,
                                               size_t count, size_t defaultIndex) {
    report_ += "    " + description + " ";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) report_ += i + 1 == count ? " and " : ", ";
        report_ += nameAt(names, i);
    }
    report_ += ".\n";

    // This points into items_, which must not grow or shrink during the loops.
    const OptionListItem* firstMatch = nullptr;
    size_t chosen = defaultIndex;
    bool conflict = false;
    // Names form the outer loop, so the first match follows the group's order, not the text's. An
    // entry given twice also counts as a conflict.
    for (size_t i = 0; i < count; ++i) {
        for (OptionListItem& item : items_) {
            if (item.text != nameAt(names, i)) continue;
            // Set even for conflicting entries, so reportUnknown does not report them a second
            // time.
            item.found = true;
            if (firstMatch == nullptr) {
                firstMatch = &item;
                chosen = i;
                continue;
            }
            if (!conflict) {
                writeEcho(os, conflictMessage);
                writeCaretLine(os, *firstMatch);
                conflict = true;
            }
            writeCaretLine(os, item);
        }
    }
    if (!conflict) return {chosen, true};
    // Counts once per call, however many entries clash.
    ++errorCount_;
    return {0, false};
}

bool OptionList::reportUnknown(std::ostream& os, const std::string& message) {
    bool any = false;
    for (const OptionListItem& item : items_) {
        if (item.found) continue;
        if (!any) writeEcho(os, message);
        any = true;
        writeCaretLine(os, item);
    }
    if (!any) return true;
    os << report_;
    ++errorCount_;
    return false;
}

void OptionList::dump(std::ostream& os) const {
    os << escaped(text_) << '\n';
    for (const OptionListItem& item : items_) {
        writeCarets(os, item, 0);
        os << (item.found ? "FOUND:" : "") << escaped(item.text) << '\n';
    }
    os << "Number of errors: " << errorCount_ << '\n' << report_;
}

}  // namespace glr
