/*
 * Decodes the bytes of an event record into typed values, one field per call. The constructor puts
 * a cursor behind the record's fixed head; each call then reads what the given layout describes
 * and moves the cursor on, with a size of zero meaning a length stored in front of the data. The
 * layouts must come in the order of the class, since nothing else tells where a field ends. Texts
 * and byte blocks point into the record instead of being copied, so it must outlive them.
 */
#include "framework/trace/record_field_reader.h"

#include <algorithm>
#include <cstring>

#include <endian.h>

#include "framework/trace/event_class.h"
#include "framework/trace/event_field_type.h"

namespace loom {

namespace {

constexpr std::size_t kLengthBytes = 2;

bool isIntegerType(int32_t type) {
    return type == QTX::v1::kFieldUnsigned || type == QTX::v1::kFieldSigned || type == QTX::v1::kFieldEnum;
}

// The first `count` (at most 8) bytes, little-endian.
uint64_t readLittleEndian(const uint8_t* data, std::size_t count) {
    uint64_t value = 0;
    if (count == sizeof value) {
        std::memcpy(&value, data, sizeof value);
        return le64toh(value);
    }
    // Also serves fields cut short by the end of the record: the missing high bytes count as zero,
    // and no bytes give 0. The bytes 34 12 give 0x1234.
    for (std::size_t i = 0; i < count; ++i) value |= uint64_t{data[i]} << (8 * i);
    return value;
}

uint64_t signExtend(uint64_t value, std::size_t bytes) {
    // Eight bytes need no extension, and zero bytes would ask for a shift by 64, which is
    // undefined.
    if (bytes == 0 || bytes >= 8) return value;
    // One byte fe shifts up by 56 and comes back with its sign as 0xfffffffffffffffe, that is -2.
    const unsigned shift = 64 - 8 * static_cast<unsigned>(bytes);
    return static_cast<uint64_t>(static_cast<int64_t>(value << shift) >> shift);
}

void setBytes(RecordFieldValue& value, RecordFieldValue::Kind kind, const uint8_t* data, std::size_t length) {
    value.kind = kind;
    value.data = data;
    value.length =
        kind == RecordFieldValue::kText ? strnlen(reinterpret_cast<const char*>(data), length) : length;
}

}  // namespace

// `unsigned64` is worked out from the member `size`, which has to stay declared before it.
RecordFieldLayout::RecordFieldLayout(const LOOMEventFieldType& field)
    : type(field.getType()),
      size(field.getSize()),
      maxSize(field.getMaxSize()),
      unsigned64(size == sizeof(uint64_t) && type == QTX::v1::kFieldUnsigned) {}

// A record shorter than its head puts the cursor at `end`, so that all its fields read as empty.
RecordFieldReader::RecordFieldReader(const uint8_t* record, const uint8_t* end)
    : at_(record + std::min<std::ptrdiff_t>(std::ptrdiff_t{kEmptyRecordSize}, end - record)), end_(end) {}

// The writers store the length and the bytes (a text with its zero byte),
// then leave room for the maximum size when there is one.
void RecordFieldReader::nextVariable(const RecordFieldLayout& field, RecordFieldValue& out) {
    const std::size_t stored = room() >= kLengthBytes ? readLittleEndian(at_, kLengthBytes) : 0;
    advance(kLengthBytes);
    const uint8_t* data = at_;
    // A stored length that reaches past the end is cut to the bytes that are there.
    const std::size_t length = std::min(stored, room());
    // The cursor moves by the room reserved, not by the bytes used: with a maximum of 16 and 5
    // stored, it moves 2 + 16 in all.
    advance(field.maxSize != 0 ? field.maxSize : stored);
    out = RecordFieldValue();
    setBytes(out, field.type == QTX::v1::kFieldString ? RecordFieldValue::kText : RecordFieldValue::kBytes,
             data, length);
}

void RecordFieldReader::nextFixed(const RecordFieldLayout& field, RecordFieldValue& value) {
    const int32_t type = field.type;
    const std::size_t size = field.size;
    const uint8_t* data = at_;
    const std::size_t length = std::min(size, room());
    advance(size);
    value = RecordFieldValue();
    // Wider integers, such as 16 bytes, fall through to the last branch and come out as byte
    // blocks.
    if (isIntegerType(type) && size <= 8) {
        value.number = readLittleEndian(data, length);
        if (type == QTX::v1::kFieldSigned) {
            value.kind = RecordFieldValue::kSigned;
            value.number = signExtend(value.number, size);
        }
    } else if (type == QTX::v1::kFieldBool) {
        value.kind = RecordFieldValue::kBool;
        value.number = std::any_of(data, data + length, [](uint8_t byte) { return byte != 0; }) ? 1 : 0;
    } else if (type == QTX::v1::kFieldFloat && length == sizeof(float) && size == sizeof(float)) {
        float real = 0;
        std::memcpy(&real, data, sizeof real);
        value.kind = RecordFieldValue::kFloat;
        value.real = real;
    } else if (type == QTX::v1::kFieldFloat && length == sizeof(double) && size == sizeof(double)) {
        value.kind = RecordFieldValue::kFloat;
        std::memcpy(&value.real, data, sizeof value.real);
    } else if (type == QTX::v1::kFieldString) {
        setBytes(value, RecordFieldValue::kText, data, length);
    } else {
        setBytes(value, RecordFieldValue::kBytes, data, length);
    }
}

}  // namespace loom
