/*
 * Builds the factory of VSI_Bridge from a table of published parameters and a target description.
 * The script a bridge runs is chosen by the three parameters together: path, basename and index.
 */
#include "hostio/bridges/vsi_bridge_factory.h"

#include <iterator>

#include "debug/core/single_entry_factory.h"
#include "hostio/bridges/vsi_bridge.h"

namespace KPX {

namespace {

// "vsi_freq" is read by the bridge but not published.
const quorix::QEDIParameterInfo_t kVSIBridgeParameters[] = {
    {1, "vsi_idx", quorix::QEDI_PARAM_INT, "Index to use for VSI", 0, 0, 16, 0, ""},
    {2, "vsi_basename", quorix::QEDI_PARAM_STRING, "Basename of scripts to use for VSI", 0, 0, 0, 0,
     "velk_vsi"},
    {3, "vsi_path", quorix::QEDI_PARAM_STRING, "Path to find python scripts for VSI", 0, 0, 0, 0, ""},
};

// The count comes from the table above, so the two cannot disagree when a parameter is added.
const quorix::QEDITargetInfo_t kVSIBridgeTarget("VSIBridge", "unreleased",
                                                "Velk Virtual stream interface bridge", "Peripheral",
                                                std::size(kVSIBridgeParameters));

}  // namespace

loom::ComponentFactory* makeVSIBridgeFactory() {
    return new loom::SingleEntryFactory<VSI_Bridge>(kVSIBridgeTarget, kVSIBridgeParameters);
}

}  // namespace KPX
