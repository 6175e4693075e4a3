// The Tessel-Z44 processor core as the platform sees it: every port the
// platform wires, a scheduler thread that runs the core in quanta of its
// clock, held while "cpuwait" is asserted, and a "ticks" port that counts
// the clock cycles the core has run. It executes no instructions.
#pragma once

#include "bus/master/qfxbusmaster.h"
#include "cores/aborting_slave_port.h"
#include "cores/tessel_core_parameters.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/schedaccess/component_with_scheduler_access.h"

#include <array>
#include <bitset>
#include <memory>

namespace velk {

class TesselCore : public loom::ComponentWithSchedulerAccess, public loom::v1_scheduler::SchedulerRunnable {
public:
    using Signal = ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45;

    TesselCore(const std::string& qualifiedName, loom::SimulationEngine* engine,
               const loom::Params& properties);
    ~TesselCore() override;

    const TesselParameters& parameters() const { return parameters_; }
    // Clock cycles run so far.
    uint64_t cyclesRun();
    bool held() const { return held_; }
    bool irqLevel(uint32_t line) const { return irqLevels_.test(line); }
    const AbortingSlavePort& ahbs() const { return ahbs_; }

    // SchedulerRunnable; the component's own name stays visible beside it.
    using loom::ComponentWithSchedulerAccess::getName;
    const char* getName() override { return runnableName_.c_str(); }
    void threadProc() override;

private:
    struct InputSignal;

    void publishPorts();
    void bindBehaviours();
    void start();
    void setCpuWait(loom::SignalState state);
    void setIrq(uint32_t line, loom::SignalState state);
    void setClock(loom::v1_scheduler::FrequencySource* source) { clock_ = source; }
    loom::v1_scheduler::FrequencySource* clockSource();
    unsigned int runState() { return held_ ? 0u : 1u; }
    uint64_t cyclesSince(uint64_t startTicks);
    uint64_t quantumCycles();

    TesselParameters parameters_;
    std::string runnableName_;

    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_64_45 idauInvalidateRegion_;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::ClockSignal_45 clkIn_;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::ClockSignal_45 stclk_;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_45 initSVtor_;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::InstructionCount_45 ticks_;
    Signal nmi_, dbgen_, niden_, spiden_, spniden_, cpuwait_, poreset_, sysreset_;
    Signal lockup_, sysresetreq_, sleeping_;
    std::array<std::unique_ptr<InputSignal>, kTesselIrqLines> irqs_;
    qfx::qfxbusmaster_t qfxbusM_;  // the core's accesses
    qfx::qfxbusmaster_t idau_;     // towards the attribution unit; never used
    AbortingSlavePort ahbs_;

    loom::v1_scheduler::FrequencySource* clock_ = nullptr;
    // The signal outlives the thread that waits on it.
    std::unique_ptr<loom::v1_scheduler::ThreadSignal> released_;
    std::unique_ptr<loom::v1_scheduler::SchedulerThread> thread_;
    std::bitset<kTesselIrqLines> irqLevels_;
    bool held_ = false;
    bool running_ = false;
    uint64_t cyclesBefore_ = 0;
    uint64_t runningSince_ = 0;
};

}  // namespace velk
