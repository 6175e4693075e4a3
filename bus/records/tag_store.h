// Tag metadata: one tag byte per 16-byte granule. Runs of tag bytes, the tag
// store that owns the tags of an address range, and tag checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bus/records/metadata_view.h"
#include "bus/records/range.h"
#include "bus/records/request_record.h"
#include "bus/records/tag_trace.h"

namespace qfx {

// Tag byte: bits 0-3 the tag value, bit 4 the D flag, bits 5-7 carried.
constexpr uint8_t TAG_VALUE_MASK = 0x0F;
constexpr uint8_t TAG_D_FLAG = 0x10;

// What a tag read copies into the caller's buffer.
enum class TagRead {
    Value,         // bits 0-3
    Byte,          // the whole byte
    ByteWithoutD,  // the whole byte with the D flag cleared
};

// What a tag write stores from the caller's buffer.
enum class TagWrite {
    Value,      // bits 0-3; bits 4-7 kept
    ValueSetD,  // bits 0-3 and the D flag; bits 5-7 kept
    Byte,       // the whole byte
    IfAnyD,     // as ValueSetD, only when a caller byte of the range has D
};

// The caller's buffer describes the addresses from (address - offset): its
// byte 0 is the tag of that address's granule. Reads and writes walk every
// granule that [address, address + length - 1] touches.
struct TagRun {
    uint8_t* tags;  // tag byte of the granule that holds first
    uint64_t first;
};
void readTagRun(TagRun run, uint64_t address, uint8_t* buffer, uint64_t offset, uint64_t length,
                TagRead mode);
// False when a conditional write found no D flag and wrote nothing.
bool writeTagRun(TagRun run, uint64_t address, const uint8_t* buffer, uint64_t offset, uint64_t length,
                 TagWrite mode);

enum TagCheckStatus : int32_t {
    TAG_CHECK_UNUSED = 0,  // no check made yet
    TAG_CHECK_SUCCESS = 1,
    TAG_CHECK_FAILURE = 2,
};

// A master's tags to check and the outcome. With a per-byte result buffer a
// check goes on past a mismatch and marks every byte of a mismatching
// granule with 2; without one it stops at the first mismatch.
struct TagCheck {
    const uint8_t* masterTags = nullptr;
    int32_t status = TAG_CHECK_UNUSED;
    uint8_t* byteResults = nullptr;  // one byte per byte of the access
};

// Answers of the checks.
constexpr int32_t TAG_CHECK_DONE = 0;
constexpr int32_t TAG_CHECK_NOT_PERMITTED = 1;
constexpr int32_t TAG_CHECK_MISMATCHED = 2;

// Checks against the tags of a view when it may read them.
int32_t checkTags(TagCheck& check, const MetaDataView& view, uint64_t address, uint64_t offset,
                  uint64_t length);

// [base, base + size - 1]; empty when size is 0 or the end passes 2^64 - 1.
loom::range_t<uint64_t> tagRangeFor(uint64_t size, uint64_t base);

// A descriptor of a caller's tag buffer.
struct TagBufferDescriptor {
    uint64_t first = 1;
    uint64_t last = 0;
    uint8_t* tags = nullptr;
    uint64_t spare = 0;

    TagBufferDescriptor() = default;
    TagBufferDescriptor(uint8_t* buffer, uint64_t size, uint64_t base);
};

// The tag store of an address range. Reads, writes and checks leave out the
// granules that lie outside the store.
class MetaData {
public:
    using read_metadata_trace_t = qfx::read_metadata_trace_t;
    using write_metadata_trace_t = qfx::write_metadata_trace_t;

    MetaData(uint64_t size, uint64_t base, uint8_t fill);
    MetaData(const MetaData&) = default;
    MetaData& operator=(const MetaData&) = default;
    MetaData(MetaData&& other) noexcept;
    MetaData& operator=(MetaData&& other) noexcept;

    uint64_t first() const { return range_.first; }
    uint64_t last() const { return range_.last; }
    uint8_t* tags() { return owned_.data(); }
    std::size_t tagCount() const { return owned_.size(); }

    MetaDataView view() { return MetaDataView{tags(), range_.first, range_.last, 3}; }
    void setTrace(metadata_trace_sources_t* sources) { trace_ = sources; }

    void readTags(uint64_t address, uint8_t* buffer, uint64_t offset, uint64_t length, TagRead mode);
    void writeTags(uint64_t address, const uint8_t* buffer, uint64_t offset, uint64_t length, TagWrite mode);
    // The access covers beats x 2^size bytes from address; the master's tags
    // start at the request's tag position as in the reads.
    int32_t check(TagCheck& check, uint64_t address, const RequestRecord& request);

private:
    loom::range_t<uint64_t> range_;
    metadata_trace_sources_t* trace_ = nullptr;
    std::vector<uint8_t> owned_;
};

}  // namespace qfx
