/*
 * Answers target information requests in two ways. An interface found by pointer among the listed
 * pairs has its key turned into a name below the top, under which the top factory may hold a ready
 * record. Failing that, the interface is asked for its own features.
 */
#include "rvx/framework/rvx_debug_map.h"

#include "debug/core/text_field.h"

#include <utility>

namespace rvx {

void rvx_debug_map::fill(loom::InterfaceMap interfaces, const std::string& top_name,
                         loom::ComponentFactory& factory) {
    interfaces_ = std::move(interfaces);
    top_prefix_ = top_name + ".";
    factory_ = &factory;
}

const loom::ComponentInstanceInfo* rvx_debug_map::entry_of(quorix::CAInterface* iface) const {
    if (!factory_) return nullptr;
    for (const auto& [key, listed] : interfaces_) {
        // Should one interface stand under several keys, the search goes on until one has an
        // entry. For the top "soc", the key "soc.cpu0" is looked up as "cpu0"; a key shorter than
        // the prefix never matches, which keeps substr in range.
        if (listed != iface || key.compare(0, top_prefix_.size(), top_prefix_) != 0) continue;
        if (const loom::ComponentInstanceInfo* entry = factory_->findEntry(key.substr(top_prefix_.size())))
            return entry;
    }
    return nullptr;
}

quorix::QEDIReturn_t rvx_debug_map::target_info(quorix::QEDI* iface, quorix::QEDITargetInfo_t* info) const {
    if (!iface || !info) return quorix::QEDI_RET_INVALID_ARGUMENT;
    const loom::ComponentInstanceInfo* entry = entry_of(iface);
    if (entry && entry->targetInfo) {
        *info = *entry->targetInfo;
        return quorix::QEDI_RET_OK;
    }
    *info = quorix::QEDITargetInfo_t();
    quorix::QEDITargetFeatures_t features;
    const quorix::QEDIReturn_t result = iface->QEDIGetTargetFeatures(&features);
    if (result != quorix::QEDI_RET_OK) return result;
    copyToField1024(info->targetName, features.featureName);
    copyToField1024(info->version, features.featureVersion);
    return quorix::QEDI_RET_OK;
}

}  // namespace rvx
