// The bus bridge's debug-and-trace instance "component.<hierarchical name>":
// the bridge's properties, and its counters as the 64-bit registers of the
// resource group "Statistics", which a debugger reads and writes (writing 0
// clears a count).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bus/bridge/bridge_counters.h"
#include "opal/core/opal_error_code.h"

namespace loom {
class SimulationEngine;
}

namespace opal::r0main {
class OpalConnectionInterface;
class OpalInstance;
struct ResourceInfo;
struct ResourceReadResult;
struct ResourceWriteValue;
}  // namespace opal::r0main

namespace qfx {

class BridgeOpalInstance {
public:
    // Registers the instance on `connection` with FLAG_THROW_ON_ERROR (a
    // refused registration throws) and registers the statistics over
    // `counters`, which must outlive this object.
    BridgeOpalInstance(opal::r0main::OpalConnectionInterface* connection, const std::string& hierarchicalName,
                       BridgeCounters& counters);
    // The instance unregisters first; the statistics answer until it is gone.
    ~BridgeOpalInstance();
    BridgeOpalInstance(const BridgeOpalInstance&) = delete;
    BridgeOpalInstance& operator=(const BridgeOpalInstance&) = delete;

    opal::r0main::OpalInstance& instance() { return *instance_; }

private:
    // The builder's read and write operations: one 64-bit word, the counter
    // or the tick period's bit pattern. Neither reports an error.
    static opal::r0main::OpalErrorCode readStatistic(void* self, const opal::r0main::ResourceInfo& info,
                                                     opal::r0main::ResourceReadResult& result);
    static opal::r0main::OpalErrorCode writeStatistic(void* self, const opal::r0main::ResourceInfo& info,
                                                      const opal::r0main::ResourceWriteValue& value);
    void registerStatistics();
    // The counters' index of the statistic that rscId shows; an unknown id
    // maps beyond the statistics, which read 0 and ignore writes.
    uint32_t statisticOf(uint64_t rscId) const;

    BridgeCounters& counters_;
    std::map<uint64_t, uint32_t> statisticByRscId_;
    // Last: destroyed first, while the map and the counters still answer.
    std::unique_ptr<opal::r0main::OpalInstance> instance_;
};

// The instance of a bridge built with `context`, when its global interface
// answers "loom.CAOpalInterface"; null otherwise.
std::unique_ptr<BridgeOpalInstance> makeBridgeOpalInstance(loom::SimulationEngine* context,
                                                           const std::string& hierarchicalName,
                                                           BridgeCounters& counters);

}  // namespace qfx
