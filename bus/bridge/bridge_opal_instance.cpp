/*
 * Shows a bridge's counters to debuggers as registers of one Opal instance. The constructor
 * creates the instance, sets its properties and adds a register for each statistic, noting which
 * resource id stands for which counter index. Later accesses reach the static delegates, which
 * look the id up and pass the access on to BridgeCounters, so this class holds no second copy of
 * the values.
 */
#include "bus/bridge/bridge_opal_instance.h"

#include <utility>

#include "framework/component/ca_opal_interface.h"
#include "opal/builder/opal_instance_builder.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_instance.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "opal/services/opal_instance_resource.h"

namespace qfx {

using opal::r0main::E_ok;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalInstance;
using opal::r0main::OpalValue;

namespace {

constexpr std::pair<const char*, const char*> kProperties[] = {
    {"componentName", "QFXBusBridge"},
    {"componentType", "Bus"},
    {"version", "1.0"},
    {"description", "Bridge incoming transactions to a QFXDevice port."},
};

constexpr uint64_t kStatisticBits = 64;

}  // namespace

// The instance has to exist before the body runs, since both the properties and the builder are
// reached through it.
BridgeOpalInstance::BridgeOpalInstance(opal::r0main::OpalConnectionInterface* connection,
                                       const std::string& hierarchicalName, BridgeCounters& counters)
    : counters_(counters),
      instance_(std::make_unique<OpalInstance>(connection, "component." + hierarchicalName,
                                               OpalInstance::FLAG_THROW_ON_ERROR)) {
    for (const auto& [name, text] : kProperties) instance_->properties[name] = OpalValue::fromString(text);
    registerStatistics();
}

// Defined here because the header only declares OpalInstance, and unique_ptr needs the complete
// type to delete it.
BridgeOpalInstance::~BridgeOpalInstance() = default;

void BridgeOpalInstance::registerStatistics() {
    opal::r0main::OpalInstanceBuilder& builder = opal::r0main::getBuilder(*instance_);
    // The delegates are static and get `this` back as self, so the object must stay at its address
    // while the instance lives.
    builder.setDefaultReadDelegate(this, &BridgeOpalInstance::readStatistic);
    builder.setDefaultWriteDelegate(this, &BridgeOpalInstance::writeStatistic);
    builder.beginResourceGroup(BridgeCounters::kGroupName, BridgeCounters::kGroupDescription);
    // kStatisticCount is one more than the counters, so the last round adds the tick period.
    for (uint32_t index = 0; index < BridgeCounters::kStatisticCount; ++index) {
        const BridgeCounters::Statistic statistic = BridgeCounters::statistic(index);
        opal::r0main::RegisterHandle added =
            builder.addRegister(statistic.name, kStatisticBits, statistic.description);
        // Marks the 64 bits as a floating-point number; without it the period's bit pattern would
        // pass for an integer.
        if (index == BridgeCounters::kTickPeriodIndex) added.info->type = "numericFp";
        // The id is read back from the added register, so nothing relies on ids following the
        // index order.
        statisticByRscId_[added.info->rscId] = index;
    }
}

uint32_t BridgeOpalInstance::statisticOf(uint64_t rscId) const {
    const auto found = statisticByRscId_.find(rscId);
    // kStatisticCount is one past the last valid index, where BridgeCounters reads 0 and drops
    // writes, so the delegates need no check of their own.
    return found == statisticByRscId_.end() ? BridgeCounters::kStatisticCount : found->second;
}

OpalErrorCode BridgeOpalInstance::readStatistic(void* self, const opal::r0main::ResourceInfo& info,
                                                opal::r0main::ResourceReadResult& result) {
    const auto& bridge = *static_cast<const BridgeOpalInstance*>(self);
    // One word is the whole register, as each is registered with 64 bits.
    result.data.push_back(bridge.counters_.readStatistic(bridge.statisticOf(info.rscId)));
    return E_ok;
}

OpalErrorCode BridgeOpalInstance::writeStatistic(void* self, const opal::r0main::ResourceInfo& info,
                                                 const opal::r0main::ResourceWriteValue& value) {
    auto& bridge = *static_cast<BridgeOpalInstance*>(self);
    // A write without data leaves the counter as it is and still answers E_ok.
    if (value.data != nullptr) bridge.counters_.writeStatistic(bridge.statisticOf(info.rscId), value.data[0]);
    return E_ok;
}

std::unique_ptr<BridgeOpalInstance> makeBridgeOpalInstance(loom::SimulationEngine* context,
                                                           const std::string& hierarchicalName,
                                                           BridgeCounters& counters) {
    opal::r0main::OpalConnectionInterface* connection = loom::getOpalInterface(context);
    // Without a connection there is nothing to register on; the caller gets null and has to allow
    // for it.
    if (connection == nullptr) return nullptr;
    return std::make_unique<BridgeOpalInstance>(connection, hierarchicalName, counters);
}

}  // namespace qfx
