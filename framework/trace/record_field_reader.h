// Reads the fields of one event record back, in the order of its event
// class, as the values a debugger receives: numbers, truth values, texts and
// byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <endian.h>

namespace loom {

class LOOMEventFieldType;

// What the reader needs of a field, copied once from it.
struct RecordFieldLayout {
    explicit RecordFieldLayout(const LOOMEventFieldType& field);
    int32_t type;
    uint16_t size;
    uint16_t maxSize;
    // An unsigned number of 8 bytes, the most common field, read inline.
    bool unsigned64;
};

struct RecordFieldValue {
    enum Kind : uint8_t {
        kUnsigned,  // `number`
        kSigned,    // `number`, sign-extended
        kBool,      // `number` 0 or 1
        kFloat,     // `real`
        kText,      // `data`, `length` bytes, no terminating zero
        kBytes,     // `data`, `length` bytes
    };
    Kind kind = kUnsigned;
    uint64_t number = 0;
    double real = 0.0;
    const uint8_t* data = nullptr;
    std::size_t length = 0;
};

// Walks a record from the first field on; never reads at or past `end`
// (a field cut there is read as far as it goes, or as empty).
class RecordFieldReader {
public:
    RecordFieldReader(const uint8_t* record, const uint8_t* end);

    // The value of the field at the cursor, which then moves past it. Filled
    // in place: a value returned through memory and copied whole would be
    // read back in wider pieces than it was stored in, which stalls.
    void next(const RecordFieldLayout& field, RecordFieldValue& out) {
        if (field.unsigned64 && room() >= sizeof out.number) {
            out = RecordFieldValue();
            std::memcpy(&out.number, at_, sizeof out.number);
            out.number = le64toh(out.number);
            at_ += sizeof out.number;
        } else if (field.size == 0) {
            nextVariable(field, out);
        } else {
            nextFixed(field, out);
        }
    }

private:
    std::size_t room() const { return static_cast<std::size_t>(end_ - at_); }
    // Moves by up to `count` bytes, stopping at the end.
    void advance(std::size_t count) { at_ += count < room() ? count : room(); }
    // A field with a 16-bit length before its bytes.
    void nextVariable(const RecordFieldLayout& field, RecordFieldValue& out);
    void nextFixed(const RecordFieldLayout& field, RecordFieldValue& out);

    const uint8_t* at_;
    const uint8_t* end_;
};

}  // namespace loom
