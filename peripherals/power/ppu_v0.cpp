/*
 * Models the power policy unit's behaviour: policy writes, standbywfi and wake requests move the
 * domain between ON and OFF. Each path ends in powerOn or completePowerDown, which update
 * PPU_PWSR, send the one-hot state, drive the powerdown signal and adjust PPU_ISR and the
 * interrupt line. A power-down that has to wait is remembered in transitionPending and finished
 * when standbywfi rises. The constructor maps the registers before the debug view is built from
 * them.
 */
#include "peripherals/power/ppu_v0.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/power/ppu_base_qedi.h"
#include "peripherals/power/ppu_v0_factory.h"

namespace PPUv0NS {

namespace {

using loom::SignalState;

// PPU_ISR bits.
constexpr uint32_t kStaticTransition = 1u << 0;
constexpr uint32_t kChannelsDown = 1u << 16;
constexpr uint32_t kWakeRequestEdge = 1u << 22;
constexpr uint32_t kDynamicTransition = 1u << 24;
// PPU_IESR bit 12: the asserting edge is selected (selections 1 and 3).
constexpr uint32_t kAssertingEdgeSelected = 1;
constexpr uint32_t kReleasingEdgeOnly = 2;
// PPU_IMR masks of the transition interrupts.
constexpr uint32_t kStaticTransitionMask = 1u << 0;
constexpr uint32_t kDynamicTransitionMask = 1u << 24;

// The rows of the registers that are plain storage.
constexpr size_t storedRegisterCount() {
    size_t count = 0;
    for (const loom::RegisterRow& row : kPpuV0RegisterTable)
        count += row.offset >= FIRST_STORED_REGISTER ? 1 : 0;
    return count;
}

}  // namespace

PPUv0::PPUv0(const std::string& name, loom::SimulationEngine* context, const loom::Params& params)
    : PowerPolicyUnitBase(name, context, params),
      pwpr_(registerRow(PPU_PWPR).name, ""),
      pwsr_(registerRow(PPU_PWSR).name, ""),
      scsr_(registerRow(PPU_SCSR).name, ""),
      disr_(registerRow(PPU_DISR).name, ""),
      misr_(registerRow(PPU_MISR).name, ""),
      stsr_(registerRow(PPU_STSR).name, ""),
      unlk_(registerRow(PPU_UNLK).name, ""),
      pwcr_(registerRow(PPU_PWCR).name, ""),
      imr_(registerRow(PPU_IMR).name, ""),
      isr_(registerRow(PPU_ISR).name, ""),
      iesr_(registerRow(PPU_IESR).name, "") {
    // The parameters are fixed from here on, so the configuration words and
    // the interrupt mask take their computed values as reset values.
    struct Placement {
        uint32_t offset;
        KitsNS::RegisterBase& reg;
        uint32_t resetValue;
    };
    const Placement fieldRegisters[] = {
        {PPU_PWPR, pwpr_, 0},
        {PPU_PWSR, pwsr_, 0},
        {PPU_SCSR, scsr_, configurationAfterReset(*this)},
        {PPU_DISR, disr_, 0},
        {PPU_MISR, misr_, 0},
        {PPU_STSR, stsr_, 0},
        {PPU_UNLK, unlk_, 0},
        {PPU_PWCR, pwcr_, channelConfigurationAfterReset(*this)},
        {PPU_IMR, imr_, interruptMaskAfterReset(*this)},
        {PPU_ISR, isr_, 0},
        {PPU_IESR, iesr_, 0},
    };
    for (const Placement& p : fieldRegisters) p.reg.configure(p.resetValue, kitAccess(registerRow(p.offset)));
    masked_.reserve(storedRegisterCount());
    for (const loom::RegisterRow& row : kPpuV0RegisterTable) {
        if (row.offset < FIRST_STORED_REGISTER) continue;
        // Each register is allocated on its own, so its address stays fixed even if the vector
        // moves its pointers.
        masked_.push_back(std::make_unique<KitsNS::RegisterMasked>(
            row.reset, loom::periph::readWriteBits(row), kitAccess(row), row.name, ""));
        mapRegister(row.offset, *masked_.back());
    }

    // These three registers call back into the unit after a write, so they need their owner before
    // the first access.
    pwpr_.setOwner(this);
    isr_.setOwner(this);
    iesr_.setOwner(this);

    auto& control = controlPort().connector;
    loom::bindBehaviour<&PPUv0::init>(control.init, this);
    loom::bindBehaviour<&PPUv0::terminate>(control.terminate, this);

    for (const Placement& p : fieldRegisters) mapRegister(p.offset, p.reg);
    debugAdapter().describeAs(ZRK_TQB2_Tessel_Z44_UVO_NMS::ppuV0Entry(), params);
    buildDebugRegisters();
}

PPUv0::~PPUv0() = default;

void PPUv0::setStatusBits(uint32_t set, uint32_t clear) {
    // Clearing comes before setting, so a bit named in both arguments ends up set. powerOn relies
    // on this for bit 22.
    isr_.value = (isr_.value & ~clear) | set;
}

void PPUv0::policyWritten() {
    // While a power-down is pending the dynamic mode stays as it was; a newly written DYNAMIC bit
    // is not taken over.
    if (transitionPending == 0) {
        const bool dynamic = pwpr_.field<kDynamicBit, 1>();
        dynamicMode = dynamic ? 1 : 0;
        pwsr_.setField<kDynamicBit, 1>(dynamic);
    }
    switch (policy()) {
        case ON:
            powerOn(true);
            break;
        case OFF: {
            // With use_active_signal false the power-down completes at once, whatever standbywfi
            // and smpen say. With it true and standbywfi low, the request only becomes pending.
            const bool ready = standbyWfi != 0 && !holdsPowerDown();
            if (ready || !use_active_signal)
                completePowerDown();
            else
                transitionPending = 1;
            break;
        }
        default:
            break;
    }
}

void PPUv0::interruptStatusWritten() {
    // The line is shared by all status bits, so it falls only once none is left.
    if (isr_.read() == 0) driveIrq(SignalState::Released);
}

void PPUv0::edgeSelectionWritten() {
    if (edgeSelection() != 0) return;
    setStatusBits(0, kWakeRequestEdge);
    if (isr_.read() == 0) driveIrq(SignalState::Released);
}

void PPUv0::standbyWfiChanged(SignalState state) {
    if (state != SignalState::Asserted) {
        standbyWfi = 0;
        return;
    }
    standbyWfi = 1;
    // The policy is tested again because software may have stored another mode, such as 3, while
    // the power-down was pending.
    if (transitionPending != 0 && policy() == OFF && !holdsPowerDown()) completePowerDown();
}

void PPUv0::wakeRequestChanged(SignalState state) {
    if (state == SignalState::Asserted) {
        // powerOn must run before the edge is evaluated. With selection 2 it sets bit 22, and
        // wakeRequestEdge(false) then clears it again, since a request is not the selected edge.
        if (dynamicMode != 0) {
            pwpr_.setField<kPolicyLsb, kPolicyBits>(ON);
            powerOn(false);
        }
        wakeRequestEdge((edgeSelection() & kAssertingEdgeSelected) != 0);
    } else {
        wakeRequestEdge(edgeSelection() == kReleasingEdgeOnly);
    }
}

void PPUv0::wakeRequestEdge(bool selected) {
    if (!selected) {
        setStatusBits(0, kWakeRequestEdge);
        return;
    }
    setStatusBits(kWakeRequestEdge, 0);
    driveIrq(SignalState::Asserted);
}

void PPUv0::powerOn(bool raiseInterrupt) {
    pwsr_.setField<kPolicyLsb, kPolicyBits>(ON);
    sendPowerState(oneHot(ON));
    transitionPending = 0;
    drivePowerdown(SignalState::Released);
    // With selection 0 the status register is left untouched. Otherwise bit 16 gives way to bit
    // 22: 0x00010001 becomes 0x00400001.
    if (edgeSelection() == 0) return;
    if (raiseInterrupt) driveIrq(SignalState::Asserted);
    setStatusBits(kWakeRequestEdge, kWakeRequestEdge | kChannelsDown);
}

void PPUv0::completePowerDown() {
    // The whole policy word is copied, so bits 12, 9 and 8 reach PPU_PWSR together with the mode.
    // The one-hot state is taken from the result: mode 0 gives 0x01.
    pwsr_.write(pwpr_.read());
    sendPowerState(oneHot(pwsr_.field<kPolicyLsb, kPolicyBits>()));
    transitionPending = 0;
    drivePowerdown(SignalState::Asserted);
    setStatusBits(device_channels != 0 ? kChannelsDown : 0, kWakeRequestEdge);
    const uint32_t mask = imr_.read();
    const bool dynamic = dynamicMode != 0;
    const uint32_t transition = dynamic ? kDynamicTransition : kStaticTransition;
    const uint32_t transitionMask = dynamic ? kDynamicTransitionMask : kStaticTransitionMask;
    // A masked transition returns before its status bit is set, so software cannot see it by
    // polling PPU_ISR either.
    if ((mask & transitionMask) != 0) return;
    setStatusBits(transition, 0);
    driveIrq(SignalState::Asserted);
}

void PPUv0::onReset() {
    standbyWfi = 0;
    // Starting at 1 means that dynamic mode holds back a waiting power-down until smpen is
    // released.
    smpEnable = 1;
    transitionPending = 0;
    const uint32_t mode = modeAfterReset(*this);
    const bool on = mode == ON;
    pwpr_.setField<kPolicyLsb, kPolicyBits>(mode);
    drivePowerdown(on ? SignalState::Released : SignalState::Asserted);
    driveIrq(SignalState::Released);
    if (on) powerOn(false);
    // Sent in both cases, because only the ON path has already sent a state through powerOn.
    sendPowerState(oneHot(pwsr_.field<kPolicyLsb, kPolicyBits>()));
}

}  // namespace PPUv0NS
