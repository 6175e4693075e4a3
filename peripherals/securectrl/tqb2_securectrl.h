// The secure control register block: four register maps behind their own
// bus slaves (TQB2 secure and non-secure, Tarn secure and non-secure), the
// flash and SRAM gating, the security filter on the path from
// "mem_gating_filter_in" to "mem_gating_filter_out" (its bus modifier
// "bus_mapper" asks "remap" once per route), the configuration words of the
// peripheral protection controllers, the DMA masters' security, the
// non-secure-callable records it writes to the attribution unit through
// "idau_busmaster", and the protection controllers' interrupts collected
// into one output per family. `platform_type` 0 is the TQB2 board: there the
// debug and CPU wait outputs follow the TQB2 registers and the filter checks
// the board's layout; on the Tarn platforms only reserved ranges are refused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/master/transaction_generator.h"
#include "bus/protocol/bus_protocols.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/transactions.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/securectrl/filter_regions.h"
#include "peripherals/securectrl/securectrl_registers.h"
#include "peripherals/securectrl/tqb2_mem_gating.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_SecureCtrl : public loom::LeafComponent {
public:
    using TQB2MemGating = ZRK_TQB2_Tessel_Z44_UVO_NMS::TQB2MemGating;

    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TQB2_SecureCtrl(const char* qualifiedName, loom::SimulationEngine* engine,
                               const loom::Params& parameters);
    ~Component__TQB2_SecureCtrl() override;

    // The debug view's registers: the map base plus the offset, with the
    // side effects of a bus access.
    uint32_t readRegister(uint32_t number) override;
    void writeRegister(uint32_t number, uint32_t value) override;

    // The four maps' routines (byte offsets within the map; an offset no
    // register holds reads 0 and ignores writes).
    uint32_t readSecureTqb2(uint32_t offset);
    void writeSecureTqb2(uint32_t offset, uint32_t value);
    uint32_t readNonSecureTqb2(uint32_t offset);
    void writeNonSecureTqb2(uint32_t offset, uint32_t value);
    uint32_t readSecureTarn(uint32_t offset);
    void writeSecureTarn(uint32_t offset, uint32_t value);
    uint32_t readNonSecureTarn(uint32_t offset);
    void writeNonSecureTarn(uint32_t offset, uint32_t value);

    // Refreshes both gating objects from their registers, then drops every
    // route of the filter.
    void updateMemoryGating();

    const TQB2MemGating& flashGating() const { return flash_.gating; }
    const TQB2MemGating& sramGating() const { return sram_.gating; }

private:
    // One memory's gating registers and its gating object, whose table is
    // the register file behind X_BLK_LUT.
    struct GatedMemory {
        uint32_t blockCfg = 0;  // the value used
        bool watermarkSupported = false;
        uint32_t statusBit = 0;
        uint32_t ctrl = 0;
        uint32_t rbar = 0;
        uint32_t rlar = 0;
        uint32_t blkMax = 0;
        uint32_t blkIdx = 0;
        TQB2MemGating gating;
    };
    using InputPorts = std::array<StateSignal_45, loom::periph::secctrl::INPUT_COUNT>;

    using Self = Component__TQB2_SecureCtrl;

    // Construction.
    uint32_t usedBlockCfg(size_t row, const char* name);
    void bindBehaviours();
    template <auto SetValue, auto GetValue>
    void bindInputFamily(InputPorts& inputs);
    void publishPorts();
    void resetRegisters();

    // TQB2 maps.
    void writeCtrl(uint32_t value);
    void writeCpuWait(uint32_t value);
    void writeAhbSelCtrl0(uint32_t value);
    // DMA master n's security from bit `position` of `word`: set makes the
    // master non-secure (its line is sent clear), clear makes it secure.
    void sendDmaSecurity(uint32_t n, uint32_t word, uint32_t position);
    // Stores `value` AND `mask` when it differs from `stored`, then refreshes.
    void writeMasked(uint32_t& stored, uint32_t value, uint32_t mask);
    uint32_t readGatingRegister(GatedMemory& memory, uint32_t offset) const;
    void writeGatingRegister(GatedMemory& memory, uint32_t offset, uint32_t value);
    void refreshGating(GatedMemory& memory);
    void computeBlockMax(GatedMemory& memory);

    // Security filter.
    bool gatingDisabled() const;
    unsigned int remap(qfx::RemapRequest& request);
    unsigned int violation(qfx::RemapRequest& request, loom::periph::secctrl::RegionKind kind, bool nonSecure,
                           uint32_t statusBit);
    unsigned int refusal(loom::periph::secctrl::RegionKind kind, bool nonSecure);
    bool securityErrorResponse(loom::periph::secctrl::RegionKind kind, bool nonSecure) const;
    void pulseSecureError();
    unsigned int filterPlatform(const qfx::TransactionAttributes*, unsigned long, bool);

    // Tarn maps and the interrupt inputs.
    void writeExpansionWord(uint32_t offset, uint32_t value);
    // The inputs' behaviours, bound per element with its index.
    void mpcInput(uint32_t index, loom::SignalState state);
    void ppcInput(uint32_t index, loom::SignalState state);
    void mscInput(uint32_t index, loom::SignalState state);
    void bridgeInput(uint32_t index, loom::SignalState state);
    loom::SignalState mpcValue(uint32_t index);
    loom::SignalState ppcValue(uint32_t index);
    loom::SignalState mscValue(uint32_t index);
    // Bit i: input i answers set to "getValue" (asked where it is bound).
    static uint32_t answeringInputs(InputPorts& inputs);
    // Sends set on `output` when an input answers set, else clear.
    static void driveCombined(InputPorts& inputs, Signal_45& output);
    void driveBridge();
    void programIdauNsc(bool nonSecureCallable, uint32_t region);

    // Device accesses.
    qfx::Tx_Result readTqb2Secure(qfx::ReadTransaction tx);
    qfx::Tx_Result writeTqb2Secure(qfx::WriteTransaction tx);
    qfx::Tx_Result readTqb2NonSecure(qfx::ReadTransaction tx);
    qfx::Tx_Result writeTqb2NonSecure(qfx::WriteTransaction tx);
    qfx::Tx_Result readTarnSecure(qfx::ReadTransaction tx);
    qfx::Tx_Result writeTarnSecure(qfx::WriteTransaction tx);
    qfx::Tx_Result readTarnNonSecure(qfx::ReadTransaction tx);
    qfx::Tx_Result writeTarnNonSecure(qfx::WriteTransaction tx);
    template <uint32_t (Self::*Read)(uint32_t)>
    qfx::Tx_Result deviceRead(const qfx::ReadTransaction& tx);
    template <void (Self::*Write)(uint32_t, uint32_t)>
    qfx::Tx_Result tqb2DeviceWrite(const qfx::WriteTransaction& tx);
    template <void (Self::*Write)(uint32_t, uint32_t)>
    qfx::Tx_Result tarnDeviceWrite(const qfx::WriteTransaction& tx);

    // Each sends only through a bound port.
    static void send(Signal_45& port, loom::SignalState state) {
        if (!port.connector.setValue.isUnbound()) port.connector.setValue(state);
    }
    static void sendValue(ValueState_45& port, uint32_t value) {
        if (!port.connector.setValue.isUnbound()) port.connector.setValue(value);
    }

    void initAfterChildren() override;
    void resetOwnState(int level) override;
    void resetAfterChildren(int level) override;

    // Parameters.
    const bool nscCfg0_;
    const bool nscCfg1_;
    const uint32_t platformType_;
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> apbExpDisable_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> ahbExpDisable_{};

    // TQB2 maps.
    uint32_t ctrl_ = 0;
    uint32_t secErrState_ = 0;
    uint32_t cpuWait_ = 0;
    uint32_t ahbSelCtrl0_ = 0;
    uint32_t apbSelCtrl0_ = 0;
    uint32_t ahbSApCtrl0_ = 0;
    uint32_t apbSApCtrl0_ = 0;
    uint32_t ahbNsApCtrl0_ = 0;
    uint32_t apbNsApCtrl0_ = 0;
    GatedMemory flash_;
    GatedMemory sram_;

    // Tarn maps.
    uint32_t secRespCfg_ = 0;
    uint32_t nscCfg_ = 0;
    uint32_t secPpcIntEn_ = 0;
    uint32_t secMscIntEn_ = 0;
    uint32_t brgIntEn_ = 0;
    std::array<uint32_t, 2> apbNsPpc_{};
    std::array<uint32_t, 2> apbSPPpc_{};
    std::array<uint32_t, 2> apbNsPPpc_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> ahbNsPpcExp_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> apbNsPpcExp_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> ahbSPPpcExp_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> apbSPPpcExp_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> ahbNsPPpcExp_{};
    std::array<uint32_t, loom::periph::secctrl::EXPANSION_COUNT> apbNsPPpcExp_{};
    uint32_t nsMscExp_ = 0;
    // Recorded inputs, bit i for input i (msc_in[i] records bit i + 16).
    uint32_t mpcFlags_ = 0;
    uint32_t ppcFlags_ = 0;
    uint32_t mscFlags_ = 0;

    std::unique_ptr<qfx::TransactionGenerator> idauGenerator_;

    // Published ports, in publication order.
    Signal_45 dbgen_out;
    Signal_45 niden_out;
    Signal_45 spiden_out;
    Signal_45 spniden_out;
    Signal_45 nsdefslv_out;
    std::array<Signal_45, 2> cpuwait_out;
    std::array<Signal_45, 4> dma_secure;
    Signal_45 SecureErrorIRQ;
    ValueState_45 apbnsppc0;
    ValueState_45 apbnsppc1;
    std::array<ValueState_45, 4> ahbnsppcexp;
    std::array<ValueState_45, 4> apbnsppcexp;
    ValueState_45 apbpppc0;
    ValueState_45 apbpppc1;
    std::array<ValueState_45, 4> ahbpppcexp;
    std::array<ValueState_45, 4> apbpppcexp;
    ValueState_45 security_resp;
    QFXBus_45 qfxbus_secure_tqb2;
    QFXBus_45 qfxbus_secure_tarnss;
    QFXBus_45 qfxbus_nonsecure_tqb2;
    QFXBus_45 qfxbus_nonsecure_tarnss;
    QFXBus_45 mem_gating_filter_in;
    QFXBus_45 mem_gating_filter_out;
    QFXBus_45 idau;
    InputPorts mpc_in;
    Signal_45 mpc_out;
    InputPorts ppc_in;
    Signal_45 ppc_out;
    InputPorts msc_in;
    Signal_45 msc_out;
    InputPorts brg_in;
    Signal_45 brg_out;
    QFXBusRouterControl_45 filter_platform_type;

    // Unpublished ports.
    QFXDevice_45 secureTqb2Device_;
    QFXDevice_45 secureTarnDevice_;
    QFXDevice_45 nonSecureTqb2Device_;
    QFXDevice_45 nonSecureTarnDevice_;
    qfx::QFXBusMapperControl mapperControl_;
    qfx::TransactionMasterControl transactionMaster_;
};

loom::ComponentFactory* create_TQB2_SecureCtrl_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
