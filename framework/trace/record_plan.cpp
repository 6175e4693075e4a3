#include "framework/trace/record_plan.h"

#include <algorithm>

#include "framework/trace/event_source_base.h"

namespace loom {

namespace {

bool isSelected(uint32_t mask, uint32_t index) {
    return ((mask >> (index % kMaskBits)) & 1) != 0;
}

bool isPlainWidth(uint16_t size) {
    return size == 1 || size == 2 || size == 4 || size == 8;
}

}  // namespace

// Follows the rules of the field writers: an argument that does not fit its
// field is dropped and the field waits for the next one; a masked-out field
// takes its argument but no bytes.
void RecordPlan::build(const EventSourceBase& source, uint32_t mask, const ArgumentKind* kinds,
                       std::size_t count) {
    steps_.assign(count, RecordStep{RecordStep::kSkip, 0, 0, 0});
    state_ = State::kFieldByField;
    const uint32_t fields = source.getNumberOfFields();
    uint32_t index = 0;
    std::size_t cursor = kEmptyRecordSize;
    for (std::size_t i = 0; i < count && index < fields; ++i) {
        const LOOMEventFieldType& field = *source.fieldAt(index);
        const uint16_t size = field.getSize();
        const bool isText = field.getType() == QTX::v1::kFieldString;
        const bool stored = isSelected(mask, index);
        RecordStep& step = steps_[i];
        if (kinds[i] == ArgumentKind::kInteger) {
            if (isPlainWidth(size)) {
                if (stored)
                    step = {RecordStep::kStore, static_cast<uint8_t>(size), 0, static_cast<uint32_t>(cursor)};
                cursor += stored ? size : 0;
                ++index;
            } else if (size == 16 || (size == 0 && !isText)) {
                return;  // halves and block lengths carry state between arguments
            }
        } else if (size == 8) {
            if (stored) step = {RecordStep::kStore, 8, 0, static_cast<uint32_t>(cursor)};
            cursor += stored ? 8 : 0;
            ++index;
        } else if (size == 0) {
            const uint16_t maxSize = field.getMaxSize();
            if (!isText || maxSize == 0) return;  // the room taken depends on the value
            if (stored) step = {RecordStep::kText, 0, maxSize, static_cast<uint32_t>(cursor)};
            cursor += stored ? 2u + maxSize : 0;
            ++index;
        }
    }
    if (cursor <= source.recordBufferSize()) state_ = State::kPlanned;
}

void storePlannedText(uint8_t* at, const char* text, uint16_t maxSize) {
    const std::size_t length = std::min<std::size_t>(strnlen(text, maxSize) + 1, maxSize);
    const auto stored = static_cast<uint16_t>(length);
    std::memcpy(at, &stored, sizeof stored);
    std::memcpy(at + sizeof stored, text, length - 1);
    at[sizeof stored + length - 1] = 0;
}

}  // namespace loom
