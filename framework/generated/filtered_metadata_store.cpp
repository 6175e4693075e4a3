#include "framework/generated/filtered_metadata_store.h"

#include <deque>

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"

namespace loom {
namespace {

// Deques keep every stored record in place as they grow; the store is
// destroyed, and its records freed, at process exit.
struct FilteredMetadataStore {
    std::deque<quorix::QEDITargetInfo_t> targetInfos;
    std::deque<std::vector<quorix::QEDIParameterInfo_t>> parameterArrays;
};

FilteredMetadataStore& filteredMetadataStore() {
    static FilteredMetadataStore store;
    return store;
}

}  // namespace

const quorix::QEDITargetInfo_t* storeTargetInfoCopy(const quorix::QEDITargetInfo_t& info, uint32_t count) {
    quorix::QEDITargetInfo_t& copy = filteredMetadataStore().targetInfos.emplace_back(info);
    copy.parameterCount = count;
    return &copy;
}

const quorix::QEDIParameterInfo_t* storeParameterArray(
    const std::vector<quorix::QEDIParameterInfo_t>& records) {
    if (records.empty()) return nullptr;
    return filteredMetadataStore().parameterArrays.emplace_back(records).data();
}

}  // namespace loom
