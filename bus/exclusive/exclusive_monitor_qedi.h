// The debug interface of the exclusive monitor component: one register group
// "GLOBAL_MONITOR_<i>" per monitor, read from the monitor's debug view, and
// the monitor's checkpoint object under "CheckpointInterface0".
#pragma once

#include <cstdint>
#include <string>

#include "bus/exclusive/exclusive_monitor.h"
#include "debug/qedi/qedi_interface.h"

namespace qfx {

class QFXBusExclusiveMonitorQEDI : public glr::QEDIInterface {
public:
    // Registers in each group; register k of monitor i has the number
    // kRegistersPerMonitor * i + k.
    static constexpr uint32_t kRegistersPerMonitor = 5;

    // Builds the register groups of `numberOfMonitors` monitors (none for 0).
    QFXBusExclusiveMonitorQEDI(const std::string& instanceName, loom::SimulationContext* context,
                               uint32_t numberOfMonitors, uint32_t log2GranuleSize);
    ~QFXBusExclusiveMonitorQEDI() override;

    // The view the registers read; until it is set they read 0.
    void setDebugView(const ExclusiveMonitor::DebugInterface* view) { view_ = view; }
    // Publishes `checkpoint` in this interface's registry, revision 0.
    void registerCheckpointInterface(quorix::CAInterface* checkpoint);

private:
    AccessFuncResult readMonitorRegister(uint32_t number, uint8_t* out, bool doSideEffects);
    uint64_t registerValue(uint32_t monitor, uint32_t slot) const;

    const ExclusiveMonitor::DebugInterface* view_ = nullptr;
    uint64_t extent_;
};

}  // namespace qfx
