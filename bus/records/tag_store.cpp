/*
 * Reads, writes and checks tag bytes, held either in a bare run or view or in a MetaData store.
 * All of them take the same path: a TagSpan says which tags exist, a GranuleWalk turns address,
 * offset and length into granules and buffer positions, and forEach visits only their overlap.
 * Granules outside the span are skipped, and a read leaves their buffer bytes untouched. MetaData
 * also fires trace events after its reads and writes, but not for checks.
 */
#include "bus/records/tag_store.h"

#include <algorithm>
#include <limits>

namespace qfx {

namespace {

// The tag bytes that a walk may touch: `count` bytes from the one of
// granule `firstGranule`.
struct TagSpan {
    uint8_t* tags;
    uint64_t firstGranule;
    uint64_t count;

    // Does no bounds check; forEach passes only granules that lie within the span.
    uint8_t& at(uint64_t granule) const { return tags[granule - firstGranule]; }
};

constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

TagSpan spanOfRun(TagRun run) {
    // A run carries no length, so its owner must supply tags for every granule accessed from
    // run.first upward. Granules below run.first are still skipped.
    return TagSpan{run.tags, granuleOf(run.first), kUnbounded};
}
TagSpan spanOfStore(MetaData& store) {
    return TagSpan{store.tags(), granuleOf(store.first()), store.tagCount()};
}

// The granules of [address, address + length - 1] (none for length 0), the
// end kept below 2^64.
struct GranuleWalk {
    uint64_t firstGranule;
    uint64_t lastGranule;
    uint64_t bufferGranule;  // granule of the caller's buffer byte 0
    bool none;

    // For length 0, `length - 1` wraps and lastGranule means nothing, so count and forEach test
    // `none` before using it.
    GranuleWalk(uint64_t address, uint64_t offset, uint64_t length)
        : firstGranule(granuleOf(address)),
          lastGranule(granuleOf(length - 1 > kUnbounded - address ? kUnbounded : address + (length - 1))),
          bufferGranule(granuleOf(address - offset)),
          none(length == 0) {}

    uint64_t count() const { return none ? 0 : lastGranule - firstGranule + 1; }
    // With address 0x120 and offset 0x20, buffer byte 0 belongs to granule 0x10, so granule 0x12
    // has index 2.
    uint64_t bufferIndex(uint64_t granule) const { return granule - bufferGranule; }

    // Calls visit(granule) for each granule that the span holds, in order,
    // while it returns true.
    template <typename Visit>
    void forEach(const TagSpan& span, Visit visit) const {
        if (none || span.count == 0) return;
        // Saturates instead of wrapping, which an unbounded run needs: its count added to a
        // non-zero first granule could pass 2^64. The zero count was ruled out above, so `count -
        // 1` cannot wrap.
        const uint64_t spanLast = span.count - 1 > kUnbounded - span.firstGranule
                                      ? kUnbounded
                                      : span.firstGranule + (span.count - 1);
        const uint64_t from = std::max(firstGranule, span.firstGranule);
        const uint64_t to = std::min(lastGranule, spanLast);
        if (from > to) return;
        for (uint64_t g = from;; ++g) {
            if (!visit(g) || g == to) return;
        }
    }
};

uint8_t readTagByte(uint8_t stored, TagRead mode) {
    switch (mode) {
        case TagRead::Value:
            return stored & TAG_VALUE_MASK;
        case TagRead::Byte:
            return stored;
        case TagRead::ByteWithoutD:
            return stored & static_cast<uint8_t>(~TAG_D_FLAG);
    }
    return stored;
}

uint8_t writtenTagByte(uint8_t stored, uint8_t given, TagWrite mode) {
    const uint8_t value = given & TAG_VALUE_MASK;
    switch (mode) {
        case TagWrite::Value:
            // Bits outside the value, the D flag among them, keep their stored state.
            return (stored & static_cast<uint8_t>(~TAG_VALUE_MASK)) | value;
        case TagWrite::ValueSetD:
        // Same result as ValueSetD, because writeSpan has already decided for the whole walk
        // whether to write.
        case TagWrite::IfAnyD:
            return (stored & 0xE0) | TAG_D_FLAG | value;
        case TagWrite::Byte:
            return given;
    }
    return stored;
}

void readSpan(const TagSpan& span, const GranuleWalk& walk, uint8_t* buffer, TagRead mode) {
    walk.forEach(span, [&](uint64_t g) {
        buffer[walk.bufferIndex(g)] = readTagByte(span.at(g), mode);
        return true;
    });
}

bool writeSpan(const TagSpan& span, const GranuleWalk& walk, const uint8_t* buffer, TagWrite mode) {
    if (mode == TagWrite::IfAnyD) {
        // The decision covers the whole walk: one D flag in the given bytes writes every tag in
        // the span, including those given without it. With no flag, or an empty walk, nothing is
        // written and the false result also suppresses the write event.
        const uint8_t* begin = buffer + walk.bufferIndex(walk.firstGranule);
        if (std::none_of(begin, begin + walk.count(), [](uint8_t tag) { return (tag & TAG_D_FLAG) != 0; }))
            return false;
    }
    walk.forEach(span, [&](uint64_t g) {
        span.at(g) = writtenTagByte(span.at(g), buffer[walk.bufferIndex(g)], mode);
        return true;
    });
    return true;
}

int32_t checkSpan(TagCheck& check, const TagSpan& span, const GranuleWalk& walk, uint64_t address,
                  uint64_t length) {
    bool mismatched = false;
    walk.forEach(span, [&](uint64_t g) {
        // Only the value bits take part, so a difference in the D flag is no mismatch.
        const uint8_t master = check.masterTags[walk.bufferIndex(g)] & TAG_VALUE_MASK;
        if (master == (span.at(g) & TAG_VALUE_MASK)) return true;
        mismatched = true;
        check.status = TAG_CHECK_FAILURE;
        // Without per-byte results the first mismatch settles the status, so the walk stops.
        if (check.byteResults == nullptr) return false;
        // Clips the granule to the checked bytes. For address 0x108 and length 16, granule 0x10
        // covers 0x108 to 0x10F, which are results 0 to 7.
        const uint64_t lo = std::max(g << 4, address);
        const uint64_t hi = std::min((g << 4) | 0xF, address + (length - 1));
        std::fill(check.byteResults + (lo - address), check.byteResults + (hi - address) + 1, uint8_t{2});
        return true;
    });
    // Success replaces only the unused status, so a failure recorded by an earlier call with the
    // same TagCheck survives. A walk that visits no granule counts as matching.
    if (!mismatched && check.status == TAG_CHECK_UNUSED) check.status = TAG_CHECK_SUCCESS;
    // The mismatch code is returned only when per-byte results were requested; otherwise a caller
    // learns of a mismatch from check.status.
    return mismatched && check.byteResults != nullptr ? TAG_CHECK_MISMATCHED : TAG_CHECK_DONE;
}

void emitTagEvent(trace_source_t<tag_trace_signature>& source, const GranuleWalk& walk, uint64_t address,
                  uint64_t offset, uint64_t length, const uint8_t* buffer) {
    // The event type holds at most 256 tag bytes, so a longer walk is cut short there, while
    // address, offset and length still describe the whole access.
    const uint64_t count = std::min<uint64_t>(walk.count(), 256);
    source.fire(address, offset, length,
                loom::size_and_pointer<256>{static_cast<uint32_t>(count),
                                            buffer + walk.bufferIndex(walk.firstGranule)});
}

}  // namespace

void readTagRun(TagRun run, uint64_t address, uint8_t* buffer, uint64_t offset, uint64_t length,
                TagRead mode) {
    readSpan(spanOfRun(run), GranuleWalk(address, offset, length), buffer, mode);
}

bool writeTagRun(TagRun run, uint64_t address, const uint8_t* buffer, uint64_t offset, uint64_t length,
                 TagWrite mode) {
    return writeSpan(spanOfRun(run), GranuleWalk(address, offset, length), buffer, mode);
}

int32_t checkTags(TagCheck& check, const MetaDataView& view, uint64_t address, uint64_t offset,
                  uint64_t length) {
    // Tested first, so a refused check leaves the status and the per-byte results as they were.
    if ((view.permissions & MetaDataView::TAG_READ) == 0) return TAG_CHECK_NOT_PERMITTED;
    // A view without tags gets a span of count 0, which makes the walk visit nothing.
    const bool hasTags = view.tags != nullptr && !view.empty();
    const TagSpan span{view.tags, granuleOf(view.first),
                       hasTags ? granuleOf(view.last) - granuleOf(view.first) + 1 : 0};
    return checkSpan(check, span, GranuleWalk(address, offset, length), address, length);
}

loom::range_t<uint64_t> tagRangeFor(uint64_t size, uint64_t base) {
    // Comparing `size - 1` lets a range end exactly at the top address: base 2^64 - 16 with size
    // 16 is accepted, size 17 gives the empty range.
    if (size == 0 || size - 1 > kUnbounded - base) return {};
    return {base, base + (size - 1)};
}

TagBufferDescriptor::TagBufferDescriptor(uint8_t* buffer, uint64_t size, uint64_t base) : tags(buffer) {
    const loom::range_t<uint64_t> range = tagRangeFor(size, base);
    first = range.first;
    last = range.last;
}

MetaData::MetaData(uint64_t size, uint64_t base, uint8_t fill) : range_(tagRangeFor(size, base)) {
    // One tag byte per 16 bytes of size; a rejected size and base allocate nothing.
    if (!range_.empty()) owned_.assign(size / 16, fill);
}

MetaData::MetaData(MetaData&& other) noexcept
    : range_(other.range_), trace_(other.trace_), owned_(std::move(other.owned_)) {
    // The tags have moved away, so the source must stop claiming their addresses. Its trace_ is
    // left in place.
    other.range_ = {};
}

MetaData& MetaData::operator=(MetaData&& other) noexcept {
    range_ = other.range_;
    trace_ = other.trace_;
    owned_ = std::move(other.owned_);
    if (this != &other) other.range_ = {};
    return *this;
}

void MetaData::readTags(uint64_t address, uint8_t* buffer, uint64_t offset, uint64_t length, TagRead mode) {
    const GranuleWalk walk(address, offset, length);
    readSpan(spanOfStore(*this), walk, buffer, mode);
    // Fires after the read because the event points into the buffer that readSpan has just filled.
    if (trace_ != nullptr) emitTagEvent(trace_->read, walk, address, offset, length, buffer);
}

void MetaData::writeTags(uint64_t address, const uint8_t* buffer, uint64_t offset, uint64_t length,
                         TagWrite mode) {
    const GranuleWalk walk(address, offset, length);
    if (writeSpan(spanOfStore(*this), walk, buffer, mode) && trace_ != nullptr)
        emitTagEvent(trace_->write, walk, address, offset, length, buffer);
}

int32_t MetaData::check(TagCheck& check, uint64_t address, const RequestRecord& request) {
    // Covers the whole burst, not just the current beat, and is widened before multiplying to
    // avoid 32-bit overflow. A request without a size has width 0, hence an empty walk.
    const uint64_t length = uint64_t{request.beats} * request.getAccessWidth();
    return checkSpan(check, spanOfStore(*this), GranuleWalk(address, request.tagPosition, length), address,
                     length);
}

}  // namespace qfx
