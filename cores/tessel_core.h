// The Tessel-Z44 processor core as the platform sees it. It executes no
// instructions, but behaves around execution as the platform and debuggers
// expect: it leaves reset by fetching its stack pointer and reset vector
// through "qfxbus_m", holds while reset or "cpuwait" is asserted, locks up
// when the fetch fails, latches its interrupt lines where a debugger sees
// them, counts its clock cycles on "ticks", answers every access to "ahbs"
// with an abort, and offers debuggers its registers, both security views of
// memory and ELF image loading through its debug adapter and its
// debug-and-trace instance.
//
// Its scheduler thread wakes only to boot: when a reset ends or "cpuwait" is
// released. Outputs are driven from that thread only. While the core runs, a
// timer expires once per quantum and does nothing else, so that simulated
// time passes when nothing else is scheduled.
#pragma once

#include "bus/master/qfxbusmaster.h"
#include "cores/aborting_slave_port.h"
#include "cores/elf_image_loader.h"
#include "cores/tessel_bus_access.h"
#include "cores/tessel_core_parameters.h"
#include "cores/tessel_debug_registers.h"
#include "cores/tessel_opal_instance.h"
#include "cores/tessel_register_file.h"
#include "framework/composite/composite_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/sched/timer.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velk {

class TesselCore : public loom::CompositeComponent, public loom::v1_scheduler::SchedulerRunnable {
public:
    using Signal = ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45;
    enum class State : uint32_t { held = 0, running = 1, lockup = 2 };

    TesselCore(const std::string& qualifiedName, loom::SimulationEngine* engine,
               const loom::Params& properties);
    ~TesselCore() override;

    State state() const;
    // Clock cycles run so far (from the boot's fetch until a reset or cpuwait
    // holds the core, in lockup too), from simulated time and the clock.
    uint64_t cyclesRun();
    uint32_t masterId() const { return static_cast<uint32_t>(integerParameter(kMasterIdRow)); }

    TesselRegisterFile& registers() { return registers_; }
    TesselInterrupts& interrupts() { return interrupts_; }
    // The memory views and the vector fetch, through "qfxbus_m".
    TesselBusAccess& busAccess() { return busAccess_; }

    // Loads an ELF image, from a file or from bytes, through the Secure view.
    // A failure is also reported through "message" as an error. `meanwhile`,
    // when given, runs after each kLoadPartBytes written (ElfLoadTurns): a
    // debugger's load lets the others be served between its parts.
    using LoadTurn = std::function<void()>;
    static constexpr uint64_t kLoadPartBytes = 64 * 1024;
    ElfLoadResult loadImage(const std::string& file, const LoadTurn& meanwhile = {});
    ElfLoadResult loadImageData(const uint8_t* bytes, size_t size, const LoadTurn& meanwhile = {});
    // Reports `text` as "<path>: <text>" through "message".
    void report(const std::string& text, int32_t severity);

    // For cycle steps: a timer on the core's scheduler (null before the
    // scheduler is known), and the scheduler ticks of cycles of the core's
    // clock and back (0 without a clock; the most ticks where the cycles
    // reach past what ticks count), and the scheduler's time now.
    std::unique_ptr<loom::v1_scheduler::Timer> createTimer(const char* name,
                                                           loom::v1_scheduler::TimerCallback* callback);
    uint64_t cycleTicks(uint64_t cycles);
    uint64_t tickCycles(uint64_t ticks);
    uint64_t currentTicks();

    // The debug registers (tessel_debug_registers.cpp): by register number,
    // 64 bits wide; false for a write that the register refuses.
    uint64_t readDebugRegister(uint32_t number);
    bool writeDebugRegister(uint32_t number, uint64_t value);
    // The rows of the debug registers in the order debuggers list them,
    // made on the first call; they and their texts live as long as the core.
    const std::vector<TesselRegisterRow>& debugRegisterRows();
    // The table the debug adapter is given, of those rows.
    loom::OwnDebugRegisters debugRegisterTable();

    // SchedulerRunnable; the component's own name stays visible beside it.
    using loom::CompositeComponent::getName;
    const char* getName() override { return runnableName_.c_str(); }
    void threadProc() override;

private:
    struct InputSignal;
    struct DebugRegisterRows;
    struct Heartbeat;

    void publishPorts();
    void bindBehaviours();

    // CompositeComponent.
    quorix::QEDI* makeDebugAdapter() override;
    loom::OwnDebugRegisters ownDebugRegisters() override { return debugRegisterTable(); }
    // Describes the core on its debug-and-trace instance when that is
    // registered with a debug server; nothing otherwise.
    void describeDebugInstance() override;
    void initOwnPart() override;
    void resetOwnState(int level) override;
    void loadApplicationOwnPart(const std::string& file) override;

    // Inputs.
    void enterReset(bool powerOn);
    void setPoReset(loom::SignalState state);
    void setSysReset(loom::SignalState state);
    void setCpuWait(loom::SignalState state);
    void setIrq(uint32_t line, loom::SignalState state);
    void setNmi(loom::SignalState state);
    void setInitSVtor(unsigned int value);
    void setIdauInvalidateRegion(unsigned long value);
    template <uint32_t Bit>
    void setDebugEnable(loom::SignalState state);
    void setClock(loom::v1_scheduler::FrequencySource* source) { clock_ = source; }
    void wake();

    // The thread's boot.
    bool bootDue() const;
    void boot();
    void driveOutputs(loom::SignalState lockup);
    void setRunning(bool running);
    uint64_t quantumTicks();

    loom::v1_scheduler::FrequencySource* clockSource();
    unsigned int runState() { return running_ ? 1u : 0u; }
    uint64_t cyclesSince(uint64_t startTicks);
    ElfPieceWriter secureWriter();
    // Whether the scheduler has a stop pending, which ends a load early.
    ElfStopQuery stopQuery();
    // A load's writer and stop query: the plain ones, or with turns.
    ElfLoadResult load(const std::string& what, const LoadTurn& meanwhile,
                       const std::function<ElfLoadResult(const ElfPieceWriter&, const ElfStopQuery&)>& body);
    // Reports a failed load of `what` with its reason; answers the result.
    ElfLoadResult reportedLoad(const std::string& what, ElfLoadResult result);
    AccessFuncResult readRegisterBytes(uint32_t number, uint8_t* out, bool doSideEffects);
    AccessFuncResult writeRegisterBytes(uint32_t number, const uint8_t* in, bool doSideEffects);

    std::string runnableName_;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler_ = nullptr;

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

    TesselBusAccess busAccess_;
    TesselRegisterFile registers_;
    TesselInterrupts interrupts_;
    std::unique_ptr<DebugRegisterRows> registerRows_;
    std::unique_ptr<TesselOpalInstance> opalInstance_;

    loom::v1_scheduler::FrequencySource* clock_ = nullptr;
    // The signal outlives the thread that waits on it.
    std::unique_ptr<loom::v1_scheduler::ThreadSignal> wake_;
    std::unique_ptr<loom::v1_scheduler::SchedulerThread> thread_;
    std::unique_ptr<Heartbeat> heartbeat_;
    std::unique_ptr<loom::v1_scheduler::Timer> heartbeatTimer_;

    bool poResetAsserted_ = false;
    bool sysResetAsserted_ = false;
    bool cpuwaitAsserted_ = false;
    bool bootPending_ = true;
    bool lockedUp_ = false;
    // The last value on "initsvtor" since the last power-on reset.
    bool initSVtorReceived_ = false;
    uint32_t initSVtorValue_ = 0;
    uint32_t vtor_ = 0;  // the base of the last vector fetch
    // Bits 0 to 3: dbgen, niden, spiden, spniden asserted.
    uint32_t debugEnables_ = 0;
    uint64_t idauInvalidations_ = 0;
    uint64_t idauLastValue_ = 0;

    bool running_ = false;
    uint64_t cyclesBefore_ = 0;
    uint64_t runningSince_ = 0;
};

}  // namespace velk
