/*
 * Builds the factory of VIO_Bridge from two static tables: the parameters a user can set for the
 * bridge, and the target description that carries their count.
 */
#include "hostio/bridges/vio_bridge_factory.h"

#include <iterator>

#include "debug/core/single_entry_factory.h"
#include "hostio/bridges/vio_bridge.h"

namespace KPX {

namespace {

const quorix::QEDIParameterInfo_t kVIOBridgeParameters[] = {
    {1, "vio_basename", quorix::QEDI_PARAM_STRING, "Basename of scripts to use for VIO", 0, 0, 0, 0,
     "velk_vio"},
    {2, "vio_path", quorix::QEDI_PARAM_STRING, "Path to find python scripts for VIO", 0, 0, 0, 0, ""},
};

// std::size takes the count from the parameter table, so a row added there is counted without a
// change here.
const quorix::QEDITargetInfo_t kVIOBridgeTarget("VIOBridge", "unreleased", "Velk Virtual I/O bridge",
                                                "Peripheral", std::size(kVIOBridgeParameters));

}  // namespace

loom::ComponentFactory* makeVIOBridgeFactory() {
    return new loom::SingleEntryFactory<VIO_Bridge>(kVIOBridgeTarget, kVIOBridgeParameters);
}

}  // namespace KPX
