// The memory add-on's accesses: memory_read, memory_write and
// memory_getSidebandInfo, each checking its arguments against the space's
// description before it calls the space's delegate.
#include "opal/data/opal_data_keys.h"
#include "opal/data/opal_instance_memory.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

namespace {

// The messages of one function's checks; the reads and the writes word them
// apart.
struct AccessMessages {
    const char* range;
    const char* byteWidth;
    const char* count;
};

constexpr AccessMessages kReadMessages{"address must be within [minAddr...maxAddr]",
                                       "byteWidth must be power of 2", "Count must be non-zero"};
constexpr AccessMessages kWriteMessages{"address should be within [minAddr...maxAddr]",
                                        "byteWidth should be power of 2", "Count should be non-zero"};

// A refusal: the code and message of a failed check; E_ok passes.
struct Refusal {
    OpalErrorCode code = E_ok;
    const char* message = nullptr;
};

// Whether the value's type is the attribute's type name exactly; values that
// carry no single scalar or container (Null, byte and word arrays, messages)
// never match.
bool matchesType(const OpalValue& value, const std::string& typeName) {
    switch (value.getType()) {
        case OpalValue::Null:
        case OpalValue::ByteArray:
        case OpalValue::U64Array:
        case OpalValue::Message:
            return false;
        default:
            return typeName == OpalValue::typeName(value.getType());
    }
}

// The attributes in ascending name order: the first name the space does not
// know, or value of another type than declared, fails.
Refusal checkAttributes(const MemorySpaceInfo& space, const MemoryAttributes& attributes,
                        const char* nameMessage, const char* valueMessage) {
    for (const auto& [name, value] : attributes) {
        const auto declared = space.attrib.find(name);
        if (declared == space.attrib.end()) return {E_unsupported_attribute_name, nameMessage};
        if (!matchesType(value, declared->second.type)) return {E_unsupported_attribute_value, valueMessage};
    }
    return {};
}

// The bytes of count elements of byteWidth bytes; false when they do not fit
// in 64 bits.
bool accessBytes(uint64_t byteWidth, uint64_t count, uint64_t& bytes) {
    return !__builtin_mul_overflow(byteWidth, count, &bytes);
}

// The arguments shared by memory_read and memory_write.
struct Access {
    const MemorySpaceEntry* space = nullptr;
    uint64_t address = 0;
    uint64_t byteWidth = 0;
    uint64_t count = 0;
    MemoryAttributes attributes;
};

// Reads and checks spaceId, address, byteWidth, count and attrib in that
// order; the first failed check is the refusal.
Refusal readAccess(OpalReceivedRequest& request, const std::vector<MemorySpaceEntry>& spaces,
                   const AccessMessages& messages, Access& access) {
    uint64_t spaceId = 0;
    request.getMandatoryArgU64(kSpaceId, spaceId);
    if (spaceId >= spaces.size()) return {E_unknown_memory_space_id, "Unknown memory space id."};
    access.space = &spaces[spaceId];
    request.getMandatoryArgU64(kAddress, access.address);
    if (!containsAddress(access.space->info, access.address)) return {E_address_out_of_range, messages.range};
    request.getMandatoryArgU64(kByteWidth, access.byteWidth);
    const uint64_t width = access.byteWidth;
    if (width == 0 || (width & (width - 1)) != 0) return {E_data_size_error, messages.byteWidth};
    if (access.address % width != 0) return {E_unaligned_access, "address must be naturally aligned"};
    request.getMandatoryArgU64(kCount, access.count);
    if (access.count == 0) return {E_data_size_error, messages.count};
    request.getArgMap(kAttrib, access.attributes);
    return checkAttributes(access.space->info, access.attributes, "Unsupported attribute name.",
                           "Unsupported attribute value.");
}

// memory_write's "data": a NumberU64 array read where it lies in the
// request (valid while the request is handled), without a copy as large;
// any other form of an array of uint64_t read into a copy.
struct WriteData {
    const uint64_t* words = nullptr;
    size_t count = 0;
    OpalWords copy;
};

void readWriteData(OpalWordJsonReader& reader, WriteData& out) {
    if (!reader.atEnd() &&
        wordjson::topByte(*reader.getPosition()) == wordjson::topByte(wordjson::kU64ArrayHeader)) {
        const OpalWordJsonReader array = reader.readRawValue();
        out.words = array.getPosition() + 1;
        out.count = array.remaining() - 1;
        return;
    }
    reader.readU64Array(out.copy);
    out.words = out.copy.data();
    out.count = out.copy.size();
}

}  // namespace

void OpalInstanceMemory::memory_read(OpalReceivedRequest& request) {
    Access access;
    Refusal refusal = readAccess(request, spaces_, kReadMessages, access);
    uint64_t bytes = 0;
    if (refusal.code == E_ok &&
        (!accessBytes(access.byteWidth, access.count, bytes) || bytes > kMaxReadBytes))
        refusal = {E_data_size_error, "Access too large (at most 16 MiB)"};
    if (refusal.code != E_ok) {
        answerError(*instance_, request, refusal.code, refusal.message);
        return;
    }
    MemoryReadResult result;
    const OpalErrorCode code = access.space->readDelegate(
        access.space->info, access.address, access.byteWidth, access.count, access.attributes, result);
    answerDelegateResult(*instance_, request, code, "Failed to read memory", [&](OpalWordJsonWriter& out) {
        RecordObjectWriter object(out);
        object.addU64Array(kData, result.data);
        if (!result.error.empty()) object.addU64Array(kError, result.error);
    });
}

void OpalInstanceMemory::memory_write(OpalReceivedRequest& request) {
    Access access;
    const Refusal refusal = readAccess(request, spaces_, kWriteMessages, access);
    if (refusal.code != E_ok) {
        answerError(*instance_, request, refusal.code, refusal.message);
        return;
    }
    WriteData data;
    request.getMandatoryArgWith(kData, data, readWriteData);
    // The delegate reads floor((byteWidth * count + 7) / 8) words: a shorter
    // array, or a size beyond 64 bits, never reaches it.
    uint64_t bytes = 0;
    if (!accessBytes(access.byteWidth, access.count, bytes) || bytes / 8 + (bytes % 8 != 0) > data.count) {
        answerError(*instance_, request, E_data_size_error,
                    "data holds fewer words than byteWidth and count need");
        return;
    }
    MemoryWriteResult result;
    const OpalErrorCode code =
        access.space->writeDelegate(access.space->info, access.address, access.byteWidth, access.count,
                                    access.attributes, data.words, result);
    const char* failure = result.refusal.empty() ? "Failed to write memory" : result.refusal.c_str();
    answerDelegateResult(*instance_, request, code, failure, [&](OpalWordJsonWriter& out) {
        RecordObjectWriter object(out);
        if (!result.error.empty()) object.addU64Array(kError, result.error);
    });
}

void OpalInstanceMemory::memory_getSidebandInfo(OpalReceivedRequest& request) {
    uint64_t spaceId = 0;
    uint64_t address = 0;
    MemoryAttributes attributes;
    std::vector<std::string> names;
    request.getMandatoryArgU64(kSpaceId, spaceId);
    request.getMandatoryArgU64(kAddress, address);
    request.getArgMap(kAttrib, attributes);
    if (request.getParams().findMember(kRequest)) {
        request.getMandatoryArgWith(
            kRequest, names,
            [](OpalWordJsonReader& reader, std::vector<std::string>& out) { reader.readStringArray(out); });
    }
    Refusal refusal;
    if (spaceId >= spaces_.size()) {
        refusal = {E_unknown_memory_space_id, "Unknown memory space id."};
    } else if (!containsAddress(spaces_[spaceId].info, address)) {
        refusal = {E_address_out_of_range, "The address is out of range"};
    } else {
        refusal =
            checkAttributes(spaces_[spaceId].info, attributes, "Invalid attribute.", "Invalid attribute.");
    }
    if (refusal.code != E_ok) {
        answerError(*instance_, request, refusal.code, refusal.message);
        return;
    }
    const MemorySpaceEntry& space = spaces_[spaceId];
    MemoryAttributes result;
    const OpalErrorCode code = space.sidebandDelegate(space.info, address, attributes, names, result);
    answerDelegateResult(*instance_, request, code, "Failed to get sideband info.",
                         [&](OpalWordJsonWriter& out) { out.writeObject(result); });
}

}  // namespace r0main
}  // namespace opal
