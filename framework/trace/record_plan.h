// Where each argument of an event lands in the record of one event class,
// worked out once from the fields so that emission copies values without
// consulting them. Layouts whose offsets depend on the values (wide fields,
// byte blocks, texts with no maximum size) keep the field-by-field writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace loom {

class EventSourceBase;

// How the field writers take one argument.
enum class ArgumentKind : uint8_t { kInteger, kPointer };

struct RecordStep {
    enum Op : uint8_t {
        kSkip,   // no bytes: the field is masked out or the argument does not fit
        kStore,  // the low `width` bytes of the value (a pointer as 8 bytes)
        kText,   // a 16-bit length, then the text cut to `maxSize` bytes
    };
    Op op;
    uint8_t width;
    uint16_t maxSize;
    // Offset of the value, or of the length word of a text.
    uint32_t offset;
};

class RecordPlan {
public:
    enum class State : uint8_t { kStale, kPlanned, kFieldByField };

    State state() const { return state_; }
    const RecordStep* steps() const { return steps_.data(); }

    // Forgets the plan: the next emission of the class plans it again.
    void invalidate() { state_ = State::kStale; }
    // Plans one step per argument for the class mask over the source's
    // current fields and record buffer.
    void build(const EventSourceBase& source, uint32_t mask, const ArgumentKind* kinds, std::size_t count);

private:
    State state_ = State::kStale;
    std::vector<RecordStep> steps_;
};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records store the low bytes first");

// Stores the low `width` bytes (1, 2, 4 or 8) of `value`, little-endian.
inline void storeLowBytes(uint8_t* at, uint64_t value, uint8_t width) {
    switch (width) {
        case 1:
            *at = static_cast<uint8_t>(value);
            return;
        case 2:
            std::memcpy(at, &value, 2);
            return;
        case 4:
            std::memcpy(at, &value, 4);
            return;
        default:
            std::memcpy(at, &value, 8);
            return;
    }
}

// Stores a 16-bit length and the text cut to `maxSize` bytes, always ending
// in a zero byte.
void storePlannedText(uint8_t* at, const char* text, uint16_t maxSize);

}  // namespace loom
