// Reads the fields of one event record back, in the order of its event
// class, as the values a debugger receives: numbers, truth values, texts and
// byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loom {

class LOOMEventFieldType;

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

    // The value of the field at the cursor, which then moves past it.
    RecordFieldValue next(const LOOMEventFieldType& field);

private:
    std::size_t room() const { return static_cast<std::size_t>(end_ - at_); }
    // Moves by up to `count` bytes, stopping at the end.
    void advance(std::size_t count);
    // A field with a 16-bit length before its bytes.
    RecordFieldValue nextVariable(const LOOMEventFieldType& field);
    RecordFieldValue nextFixed(const LOOMEventFieldType& field);

    const uint8_t* at_;
    const uint8_t* end_;
};

}  // namespace loom
