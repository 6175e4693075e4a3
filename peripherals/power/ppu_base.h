// The common base of power policy units: the ports, the parameters, the bus
// slave child "busslave" (a 64 KiB window) and the device port behind it, the
// register map with its access rules, five trace sources, the debug adapter
// and the reset behaviour. A version supplies the registers and the policy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bus/protocol/bus_ports.h"
#include "debug/core/params.h"
#include "framework/protocol/signal_port.h"
#include "framework/schedaccess/component_with_scheduler_access.h"
#include "peripherals/power/ppu_parameters.h"
#include "peripherals/power/ppu_trace_sources.h"
#include "peripherals/power/register_kit.h"

namespace PPUBaseNS {

class PPUBase_QEDI;

class PowerPolicyUnitBase : public loom::ComponentWithSchedulerAccess,
                            protected KitsNS::RegisterReports,
                            protected PowerUnitParameters {
public:
    // The window of the bus slave child.
    static constexpr uint64_t kWindowBytes = 0x10000;

    PowerPolicyUnitBase(const std::string& name, loom::SimulationEngine* context, const loom::Params& params);
    ~PowerPolicyUnitBase() override;

    // A register access with its report; bus and debugger accesses alike.
    uint32_t readRegister(uint64_t offset);
    void writeRegister(uint64_t offset, uint32_t value);
    // What readRegister would answer, without a trace.
    uint32_t peekRegister(uint64_t offset) const { return registerMap_.peekRegister(offset); }

    PPUBase_QEDI& debugAdapter() { return *qedi_; }

protected:
    virtual void wakeRequestChanged(loom::SignalState state) = 0;
    virtual void standbyWfiChanged(loom::SignalState state) = 0;
    // After every register holds its reset value.
    virtual void onReset() = 0;

    // Adds the register at `offset`; an offset that holds one already is a
    // fault of the version's table (std::logic_error).
    void mapRegister(uint64_t offset, KitsNS::RegisterBase& reg);
    // Builds the debug adapter's register group from the filled map.
    void buildDebugRegisters();

    // Outputs: irq and powerdown only where bound; ppuhwstat always.
    void driveIrq(loom::SignalState state);
    void drivePowerdown(loom::SignalState state);
    void sendPowerState(uint32_t oneHot);

    // Latches of the version, all zero after construction.
    uint8_t transitionPending = 0;
    uint8_t dynamicMode = 0;
    uint8_t standbyWfi = 0;
    uint8_t smpEnable = 0;

private:
    void createBusSlave(loom::SimulationEngine* context, const loom::Params& params);
    void registerTraceSources();

    qfx::Tx_Result deviceRead(qfx::ReadTransaction tx);
    qfx::Tx_Result deviceWrite(qfx::WriteTransaction tx);
    void reset(int level);
    void smpenChanged(loom::SignalState state);

    void reportRead(uint64_t offset, uint32_t value, const std::string& name) override;
    void reportWrite(uint64_t offset, uint32_t oldValue, uint32_t newValue, const std::string& name) override;
    void reportWriteToReadOnly(uint64_t offset) override;
    void reportReadOfWriteOnly(uint64_t offset) override;
    void reportUnimplemented(bool read, uint64_t offset) override;

    std::unique_ptr<PPUBase_QEDI> qedi_;
    TraceRegRead traceRegRead_;
    TraceRegWrite traceRegWrite_;
    TraceWriteToReadOnlyRegister traceWriteToReadOnly_;
    TraceReadToWriteOnlyRegister traceReadToWriteOnly_;
    TraceAccessToUnimplementedRegister traceUnimplemented_;
    qfx::Bus qfxbus_s_;
    loom::Signal standbywfi_;
    loom::Signal smpen_;
    loom::Signal wakerequest_;
    loom::Signal irq_;
    loom::Signal powerdown_;
    loom::ValuePort ppuhwstat_;
    loom::ComponentBase* busSlave_ = nullptr;
    qfx::Device device_;
    KitsNS::RegisterMap registerMap_;
};

}  // namespace PPUBaseNS
