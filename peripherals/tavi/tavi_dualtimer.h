// Four dual timers behind one 4 KiB window and one clock, with their eight
// interrupt outputs passed through. The block has no registers of its own:
// every access of its window goes, decoded, through one of four bus masters
// to one dual timer (four_timer_forwarder.h).
#pragma once

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/tavi/four_timer_forwarder.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TAVI_DualTimer : public loom::LeafComponent {
public:
    static constexpr uint32_t kInterruptCount = 2 * loom::periph::FOUR_TIMER_COUNT;

    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TAVI_DualTimer(const char* qualifiedName, loom::SimulationEngine* engine,
                              const loom::Params& parameters);
    ~Component__TAVI_DualTimer() override;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx) { return forwarder_.read(tx); }
    qfx::Tx_Result write(qfx::WriteTransaction tx) { return forwarder_.write(tx); }

    // One transaction generator from each bus master, after the children's
    // "init"; released after their "terminate" (the masters keep no
    // reference to them).
    void initAfterChildren() override;
    void terminateOwnPart() override { forwarder_.release(); }

    Signal_45 irq_out[kInterruptCount];
    ClockSignal_45 clock;
    QFXBus_45 qfxbus;
    QFXBus_45 timer[loom::periph::FOUR_TIMER_COUNT];
    QFXDevice_45 device;
    QFXTransactionMaster_45 control[loom::periph::FOUR_TIMER_COUNT];
    loom::periph::FourTimerForwarder forwarder_;
};

loom::ComponentFactory* create_TAVI_DualTimer_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
