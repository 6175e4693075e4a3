// The tree's debug interfaces as "populateQEDIMap" lists them once the tree
// is built (before the run; unchanged afterwards, so any thread reads it),
// and the target information that the top factory gives for each.
#pragma once

#include "debug/core/component_factory.h"
#include "debug/core/qedi.h"
#include "framework/protocol/signature_types.h"

#include <string>

namespace rvx {

class rvx_debug_map {
public:
    // `interfaces` by key as the tree gives them, each beginning with
    // "<top_name>."; `factory` is the top component's.
    void fill(loom::InterfaceMap interfaces, const std::string& top_name, loom::ComponentFactory& factory);

    const loom::InterfaceMap& interfaces() const { return interfaces_; }

    // "getTargetInfo": QEDI_RET_INVALID_ARGUMENT for a null argument; the
    // target information of the factory entry of `iface`'s instance when
    // `iface` is in the map and the factory lists it; else a record of
    // `iface`'s feature name and version with every other field empty or 0
    // (or the failure of asking for them).
    quorix::QEDIReturn_t target_info(quorix::QEDI* iface, quorix::QEDITargetInfo_t* info) const;

private:
    const loom::ComponentInstanceInfo* entry_of(quorix::CAInterface* iface) const;

    loom::InterfaceMap interfaces_;
    std::string top_prefix_;
    loom::ComponentFactory* factory_ = nullptr;
};

}  // namespace rvx
