// The power policy unit of architecture version 0. Software writes a policy
// into PPU_PWPR: ON powers the domain up at once, OFF powers it down once the
// domain's processor waits for interrupts (standbywfi), unless dynamic mode
// with smpen holds it back. A wake request powers the domain up again in
// dynamic mode. The mode shows in PPU_PWSR and, one-hot, on ppuhwstat.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "peripherals/power/ppu_base.h"
#include "peripherals/power/ppu_v0_registers.h"
#include "peripherals/power/ppu_v0_reset_values.h"

namespace PPUv0NS {

constexpr uint32_t oneHot(uint32_t mode) {
    return uint32_t{1} << (mode & 7);
}

class PPUv0 : public PPUBaseNS::PowerPolicyUnitBase {
public:
    PPUv0(const std::string& name, loom::SimulationEngine* context, const loom::Params& params);
    ~PPUv0() override;

    // The side effects of the callback registers' writes, after the store.
    void policyWritten();
    void interruptStatusWritten();
    void edgeSelectionWritten();

private:
    void wakeRequestChanged(loom::SignalState state) override;
    void standbyWfiChanged(loom::SignalState state) override;
    void onReset() override;
    void init() {}
    void terminate() {}

    void powerOn(bool raiseInterrupt);
    void completePowerDown();
    // Sets or clears PPU_ISR bit 22 as the wake-request edge selection asks.
    void wakeRequestEdge(bool selected);
    uint32_t policy() { return pwpr_.field<kPolicyLsb, kPolicyBits>(); }
    uint32_t edgeSelection() { return (iesr_.read() >> 12) & 3; }
    bool holdsPowerDown() const { return dynamicMode != 0 && smpEnable != 0; }
    void setStatusBits(uint32_t set, uint32_t clear);

    PPU_PWPR_Reg pwpr_;
    KitsNS::RegisterField<PPU_PWSR_t> pwsr_;
    KitsNS::RegisterField<PPU_SCSR_t> scsr_;
    KitsNS::RegisterField<PPU_DISR_t> disr_;
    KitsNS::RegisterField<PPU_MISR_t> misr_;
    KitsNS::RegisterField<PPU_STSR_t> stsr_;
    PPU_UNLK_Reg unlk_;
    PPU_PWCR_Reg pwcr_;
    KitsNS::RegisterField<PPU_IMR_t> imr_;
    PPU_ISR_Reg isr_;
    PPU_IESR_Reg iesr_;
    std::vector<std::unique_ptr<KitsNS::RegisterMasked>> masked_;
};

}  // namespace PPUv0NS
