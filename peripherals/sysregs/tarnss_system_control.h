// The system control block of the processor subsystem: a 4 KiB register
// block for the processors' debug enables, the reset syndrome, mask and
// software request, a 16-bit retention register, the initial secure vector
// table addresses, the processors' boot wait and wake-up controller
// enables, and a window onto the power dependency control matrix forwarded
// over its own bus master (power_matrix_window.h). It turns the reset
// requests of the watchdogs, the processors and the outside into its
// `po_reset` and `warm_reset` outputs. `platform_type` 0 drives no debug
// enables and no boot wait and evaluates the system reset requests alone;
// the window is forwarded on platform types 2 and 3 only.
#pragma once

#include <cstdint>
#include <optional>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/sysregs/attributed_register_device.h"
#include "peripherals/sysregs/power_matrix_window.h"
#include "peripherals/sysregs/system_control_resets.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_SystemControl : public loom::LeafComponent,
                                        private loom::periph::AttributedRegisterBlock {
public:
    static constexpr uint32_t kDebugEnableCount = 4;
    static constexpr uint32_t kProcessorCount = 2;

    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_SystemControl(const char* qualifiedName, loom::SimulationEngine* engine,
                                    const loom::Params& parameters);
    ~Component__TarnSS_SystemControl() override;

    // The register routines of bus and debugger alike (a failed window
    // access reads 0 here; the bus sees its failure).
    uint32_t readRegister(uint32_t offset) override;
    // CPUWAIT after reset of a block built from `parameters` (cpu0wait bit
    // 0, cpu1wait bit 1); any other register its row's value.
    static uint32_t resetValueOf(uint32_t offset, const loom::Params& parameters);
    void writeRegister(uint32_t offset, uint32_t value) override;

private:
    std::optional<uint32_t> busRead(uint32_t word, const qfx::TransactionAttributes& attributes) override;
    bool busWrite(uint32_t word, uint32_t value) override;
    uint32_t readOwnRegister(uint32_t word) const;
    void writeOwnRegister(uint32_t word, uint32_t value);

    int64_t platformType() const;
    bool windowForwarded() const;

    void debugEnableInput(uint32_t index, loom::SignalState state);
    void resetRequestInput(uint32_t index, loom::SignalState state);
    // All four debug enable outputs, from the select and value flags or the
    // inputs; nothing on platform type 0.
    void driveDebugEnables();
    // The reset outputs from the active requests.
    void evaluateResets();
    // Drives `output` when `requested` differs from `active`.
    void followResetClass(Signal_45& output, bool& active, bool requested);
    void writeProcessorWait(uint32_t value);
    void writeWakeUpEnables(uint32_t value);
    void writeInitialVectorTable(uint32_t processor, uint32_t value);
    void driveProcessorWait();

    void initAfterChildren() override;
    void resetAfterChildren(int level) override;
    void terminateOwnPart() override { window_.release(); }

    uint8_t debugSelect_ = 0;  // bit i: output i follows its value flag
    uint8_t debugValue_ = 0;
    bool debugInputAsserted_[kDebugEnableCount] = {};
    uint32_t resetSyndrome_ = 0;
    uint32_t resetMask_ = 0;
    bool requestAsserted_[loom::periph::kResetRequestCount] = {};
    bool powerOnResetActive_ = false;
    bool warmResetActive_ = false;
    uint32_t retention_ = 0;
    uint32_t initialVectorTable_[kProcessorCount] = {};
    uint32_t processorWait_ = 0;
    uint32_t wakeUpEnables_ = 0;

    QFXBus_45 qfxbus_s;
    QFXBus_45 pdcm_qfxbus_m;
    QFXTransactionMaster_45 busmaster_control;
    Signal_45 debugEnableOut_[kDebugEnableCount];
    Value_45 initsvtor[kProcessorCount];
    Signal_45 cpuwait_out[kProcessorCount];
    Signal_45 wicenable_out[kProcessorCount];
    Signal_45 debugEnableIn_[kDebugEnableCount];
    Signal_45 resetRequestIn_[loom::periph::kResetRequestInputCount];
    Signal_45 po_reset;
    Signal_45 warm_reset;
    loom::periph::AttributedRegisterDevice device_{*this};
    loom::periph::PowerMatrixWindow window_;
};

loom::ComponentFactory* create_TarnSS_SystemControl_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
