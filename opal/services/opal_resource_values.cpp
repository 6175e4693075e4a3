// The resource add-on's values: reading and writing lists of resources
// through their delegates.
#include "opal/instance/opal_instance_services.h"
#include "opal/records/opal_resource_write_result.h"
#include "opal/services/opal_instance_resource.h"
#include "opal/services/opal_resource_keys.h"

namespace opal {
namespace r0main {

using namespace resourcekeys;

namespace {

constexpr uint64_t kAllOnesWords = ~uint64_t{0};

// The words of a value of bitWidth bits: ceil(bitWidth / 64), without
// overflow.
uint64_t valueWords(uint64_t bitWidth) {
    return bitWidth / 64 + (bitWidth % 64 != 0 ? 1 : 0);
}

bool isStringResource(const ResourceInfo& info) {
    return info.type == "string";
}

bool isValueless(const ResourceInfo& info) {
    return info.type == "noValue";
}

// Why a write request is refused.
struct WriteRefusal {
    OpalErrorCode code = E_ok;
    const char* message = nullptr;
};

// Pairs the ids with their values in the request's order, as resource_write
// writes them, and calls visit(entry, value) for each pair. Stops at the
// first id out of range, missing string or shortage of data words and
// returns that refusal (code E_ok when every id got its value).
template <class Visit>
WriteRefusal walkWrites(std::deque<ResourceEntry>& resources, const std::vector<uint64_t>& rscIds,
                        const std::vector<uint64_t>& data, const std::vector<std::string>& strings,
                        Visit visit) {
    uint64_t wordIndex = 0;
    size_t stringIndex = 0;
    for (uint64_t id : rscIds) {
        if (id >= resources.size()) return {E_unknown_resource_id, "Unknown resource id."};
        ResourceEntry& entry = resources[id];
        ResourceWriteValue value;
        if (isStringResource(entry)) {
            if (stringIndex >= strings.size()) {
                return {E_data_size_error, "Not enough strings for specified resources."};
            }
            value.string = &strings[stringIndex++];
        } else {
            const uint64_t words = valueWords(entry.bitWidth);
            if (!isValueless(entry)) {
                if (wordIndex > data.size() || words > data.size() - wordIndex) {
                    return {E_data_size_error, "Not enough data for specified resources."};
                }
                value.data = data.data() + wordIndex;
            }
            // A value-less resource moves the position by its width as well.
            wordIndex = words > kAllOnesWords - wordIndex ? kAllOnesWords : wordIndex + words;
        }
        visit(entry, value);
    }
    return {};
}

}  // namespace

void OpalInstanceResource::readInto(const ResourceEntry& entry, ResourceReadResult& result) {
    const size_t dataBefore = result.data.size();
    const size_t stringsBefore = result.strings.size();
    const size_t undefinedBefore = result.undefinedBits.size();
    const OpalErrorCode code = entry.readDelegate(entry, result);
    const bool isString = isStringResource(entry);
    if (code != E_ok) {
        result.error.push_back(entry.rscId);
        result.error.push_back(static_cast<uint64_t>(static_cast<int64_t>(code)));
        if (isString) {
            result.strings.resize(stringsBefore);
        } else {
            result.data.resize(dataBefore);
        }
        result.undefinedBits.resize(undefinedBefore);
    }
    if (isString) {
        result.strings.resize(stringsBefore + 1);
        return;
    }
    const size_t shaped = dataBefore + valueWords(entry.bitWidth);
    result.data.resize(shaped);
    std::vector<uint64_t>& undefinedBits = result.undefinedBits;
    if (undefinedBits.empty() || undefinedBits.size() == shaped) return;
    // The first resource with undefined bits: the resources before it get
    // zero words.
    if (undefinedBefore == 0) undefinedBits.insert(undefinedBits.begin(), dataBefore, 0);
    undefinedBits.resize(shaped);
}

void OpalInstanceResource::resource_read(OpalReceivedRequest& request) {
    std::vector<uint64_t> rscIds;
    request.getMandatoryArgU64Array(kRscIds, rscIds);
    ResourceReadResult result;
    for (uint64_t id : rscIds) {
        if (id >= resources_.size()) {
            answerError(*instance_, request, E_unknown_resource_id, "Unknown resource id.");
            return;
        }
        readInto(resources_[id], result);
    }
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) { writeResourceReadResult(out, result); });
}

void OpalInstanceResource::resource_write(OpalReceivedRequest& request) {
    std::vector<uint64_t> rscIds;
    std::vector<uint64_t> data;
    std::vector<std::string> strings;
    request.getMandatoryArgU64Array(kRscIds, rscIds);
    request.getMandatoryArgU64Array(kData, data);
    if (request.getParams().findMember(kStrings)) {
        request.getMandatoryArgWith(
            kStrings, strings,
            [](OpalWordJsonReader& reader, std::vector<std::string>& out) { reader.readStringArray(out); });
    }
    // The whole request is checked before the first write: a refused
    // request writes nothing.
    const WriteRefusal refusal =
        walkWrites(resources_, rscIds, data, strings, [](ResourceEntry&, const ResourceWriteValue&) {});
    if (refusal.code != E_ok) {
        answerError(*instance_, request, refusal.code, refusal.message);
        return;
    }
    ResourceWriteResult result;
    walkWrites(resources_, rscIds, data, strings, [&](ResourceEntry& entry, const ResourceWriteValue& value) {
        const OpalErrorCode code = entry.writeDelegate(entry, value);
        identity(instance_);
        if (code != E_ok) {
            result.error.push_back(entry.rscId);
            result.error.push_back(static_cast<uint64_t>(static_cast<int64_t>(code)));
        }
    });
    answerResult(*instance_, request,
                 [&](OpalWordJsonWriter& out) { writeResourceWriteResult(out, result); });
}

}  // namespace r0main
}  // namespace opal
