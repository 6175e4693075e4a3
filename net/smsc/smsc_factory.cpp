/*
 * Describes the Ethernet controller type to the simulation framework and creates its instances.
 * makeSMSCFactory first fills in the default MAC address, then builds a factory whose constructor
 * registers the type's metadata entry; instantiate later makes one controller per call. The
 * parameter records are mutable and shared by the whole process.
 */
#include "net/smsc/smsc_factory.h"

#include <iterator>

#include "debug/core/glr_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "net/smsc/mac_address.h"
#include "net/smsc/smsc.h"

namespace {

constexpr uint32_t kSmscParameterCount = 5;

// Not const, because makeSMSCFactory writes the default MAC address into the second record.
quorix::QEDIParameterInfo_t g_parameters[] = {
    {1, "enabled", quorix::QEDI_PARAM_BOOL, "Host interface connection enabled", 0, 0, 1, 0, ""},
    {2, "mac_address", quorix::QEDI_PARAM_STRING, "Host/model MAC address", 0, 0, 0, 0, ""},
    {3, "promiscuous", quorix::QEDI_PARAM_BOOL, "Put host into promiscuous mode", 0, 0, 1, 1, ""},
    {4, "cache_size", quorix::QEDI_PARAM_INT, "Size of cache memory in SMSC MMU", 0, SMSC::kMinCacheSize,
     SMSC::kMaxCacheSize, 65536, ""},
    {5, "not_lan911x", quorix::QEDI_PARAM_BOOL, "Gracefully fail SMSC LAN911x driver probe", 0, 0, 1, 0, ""},
};
static_assert(std::size(g_parameters) == kSmscParameterCount);
// An index from 0, not a parameter id: mac_address has id 2 but index 1. It must follow the row if
// the rows are reordered.
constexpr std::size_t kMacAddressRecord = 1;

const quorix::QEDITargetInfo_t kSmscTarget(kSmscType, kSmscVersion, "SMSC 91C111 ethernet controller",
                                           "Target", kSmscParameterCount);

class SMSC_Factory : public loom::GLRComponentFactory {
public:
    SMSC_Factory() { addInstanceInfo(smscInstanceInfo(), ""); }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new SMSC(name, engine, params);
    }
};

}  // namespace

const loom::ComponentInstanceInfo& smscInstanceInfo() {
    static const loom::ComponentInstanceInfo entry{&kSmscTarget, kSmscParameterCount, g_parameters, "",
                                                   nullptr};
    return entry;
}

loom::ComponentFactory* makeSMSCFactory() {
    // Done before the factory is built, so the default is in place when its constructor registers
    // the entry.
    copyToField1024(g_parameters[kMacAddressRecord].defaultString,
                    macAddressText(defaultMacAddress()).c_str());
    return new SMSC_Factory;
}
