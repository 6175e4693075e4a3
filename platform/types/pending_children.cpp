/*
 * Counts left-out children by type and puts the counts into one line of text. Adding A, B and A
 * under parent "top" with 5 children gives "top: 3 of 5 children are not built yet: A (2), B (1)".
 */
#include "platform/types/pending_children.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

void PendingChildren::add(const char* typeName) {
    for (auto& [name, count] : counts_) {
        // Compares text, not pointers, because the stored name is a std::string.
        if (name == typeName) {
            ++count;
            return;
        }
    }
    counts_.emplace_back(typeName, 1);
}

size_t PendingChildren::total() const {
    size_t total = 0;
    for (const auto& entry : counts_) total += entry.second;
    return total;
}

std::string PendingChildren::message(const std::string& parentPath, size_t childCount) const {
    std::string text = parentPath + ": " + std::to_string(total()) + " of " + std::to_string(childCount) +
                       " children are not built yet: ";
    for (size_t i = 0; i < counts_.size(); ++i) {
        if (i > 0) text += ", ";
        text += counts_[i].first + " (" + std::to_string(counts_[i].second) + ")";
    }
    return text;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
