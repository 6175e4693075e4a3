// The core's debug registers as resources of its debug-and-trace instance.
#include "cores/tessel_core.h"
#include "cores/tessel_opal_instance.h"
#include "opal/builder/opal_instance_builder.h"

#include <cstring>
#include <utility>
#include <vector>

namespace velk {

using opal::r0main::E_error_writing_read_only_resource;
using opal::r0main::E_ok;
using opal::r0main::E_unknown_resource_id;
using opal::r0main::OpalErrorCode;

namespace {

// Matched by register number, not by row name, so the row numbered 15 is tagged "pc" and the one
// numbered 13 "sp", whatever they are called.
constexpr std::pair<uint32_t, const char*> kRegisterTags[] = {
    {TesselRegisterFile::kProgramCounter, "pc"},
    {TesselRegisterFile::kStackPointer, "sp"},
};

}  // namespace

// Groups are published in table order and each scans all rows, so a row whose group text equals no
// group's name is never published. The rows stay in the core: rowByRscId_ stores their addresses,
// so the row vector must neither move nor shrink while reads and writes can arrive.
void TesselOpalInstance::describeResources(opal::r0main::OpalInstanceBuilder& builder) {
    const std::vector<TesselRegisterRow>& rows = core_.debugRegisterRows();
    for (const TesselRegisterGroup& group : kTesselRegisterGroups) {
        builder.beginResourceGroup(group.name, group.description);
        for (const TesselRegisterRow& row : rows) {
            if (std::strcmp(row.group, group.name) != 0) continue;
            opal::r0main::ResourceEntry& added =
                *builder.addRegister(row.name, row.bitsWide, row.description).info;
            if (row.readOnly) added.rwMode = "r";
            added.readDelegate.bind<&TesselOpalInstance::readRegister>(this);
            added.writeDelegate.bind<&TesselOpalInstance::writeRegister>(this);
            // The entry's resource id is the key by which both delegates find the row again;
            // without this line they would answer E_unknown_resource_id.
            rowByRscId_[added.rscId] = &row;
            for (const auto& [number, tag] : kRegisterTags)
                if (row.number == number) builder.setTag(added.rscId, tag);
        }
    }
}

OpalErrorCode TesselOpalInstance::readRegister(const opal::r0main::ResourceInfo& info,
                                               opal::r0main::ResourceReadResult& result) {
    const auto found = rowByRscId_.find(info.rscId);
    if (found == rowByRscId_.end()) return E_unknown_resource_id;
    result.data.push_back(core_.readDebugRegister(found->second->number));
    return E_ok;
}

OpalErrorCode TesselOpalInstance::writeRegister(const opal::r0main::ResourceInfo& info,
                                                const opal::r0main::ResourceWriteValue& value) {
    const auto found = rowByRscId_.find(info.rscId);
    if (found == rowByRscId_.end()) return E_unknown_resource_id;
    // The null test must come first, as it guards data[0]. Null data and a write the core refuses
    // end in the same error, and only the first value is used.
    const bool stored =
        value.data != nullptr && core_.writeDebugRegister(found->second->number, value.data[0]);
    return stored ? E_ok : E_error_writing_read_only_resource;
}

}  // namespace velk
