/*
 * Walks a pointer through a character range, counting each consumed character for line and column;
 * advancing at the end does nothing.
 */
#include "framework/json/json_string_reader.h"

namespace loom {

int JSONStringReader::peek() {
    return position_ == end_ ? '\0' : static_cast<unsigned char>(*position_);
}

void JSONStringReader::advance() {
    if (position_ == end_) return;
    countConsumed(static_cast<unsigned char>(*position_));
    ++position_;
}

bool JSONStringReader::atEnd() {
    return position_ == end_;
}

}  // namespace loom
