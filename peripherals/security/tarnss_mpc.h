// The memory protection controller: data accesses enter at "qfxbus_s", pass
// its bus modifier "bus_mapper" and leave at "qfxbus_m"; each new route is
// decided by its TarnSSMemGating from a look-up table of one gate bit per
// block (1 non-secure, 0 secure), programmed through the register block at
// "config_qfxbus_s" (mpc_registers.h). "mpc_irq" carries the interrupt of
// the first violation; "idau_invalidate_region" makes every route be decided
// again. While software holds the gating request (CTRL bit 6), data accesses
// abort (GATE_RESP 1) or wait on "gating_disabled_thread_event" until CTRL
// is written with bit 6 clear.
#pragma once

#include <cstdint>

#include "bus/interconnect/bus_mapper_control.h"
#include "bus/protocol/bus_protocols.h"
#include "bus/records/transactions.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/security/mpc_geometry.h"
#include "peripherals/security/tarnss_mem_gating.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TarnSS_MemoryProtectionController : public loom::LeafComponent {
public:
    using TarnSSMemGating = ZRK_TQB2_Tessel_Z44_UVO_NMS::TarnSSMemGating;

    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__TarnSS_MemoryProtectionController(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& parameters);
    ~Component__TarnSS_MemoryProtectionController() override;

    // The register at `offset` after reset on a controller built from
    // `parameters`: BLK_MAX and BLK_CFG show the parameters of those names
    // as the controller reads them, the others their row's value.
    static uint32_t resetValueOf(uint32_t offset, const loom::Params& parameters);

    // The register semantics of bus and debugger alike, at the register's
    // offset, without the bus's privilege and security checks.
    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;
    // The same value without advancing BLK_IDX.
    uint32_t peekRegister(uint32_t offset) override;

    // Copies the configuration into the gating and drops every route.
    void refreshGating();

private:
    unsigned int remap(qfx::RemapRequest& request);
    // Register accesses: beats of at most 4 bytes, privileged; writes also
    // secure. Everything else aborts and changes nothing.
    qfx::Tx_Result deviceRead(qfx::ReadTransaction tx);
    qfx::Tx_Result deviceWrite(qfx::WriteTransaction tx);
    void interruptRequestSet(loom::SignalState state);
    loom::SignalState interruptRequestGet();
    void invalidateRegion(unsigned long);
    void ignoreGatingSignal(loom::SignalState) {}
    void dropRoutes();
    void driveInterrupt(loom::SignalState state);
    // The register at `offset`, without side effects.
    uint32_t registerValue(uint32_t offset) const;
    void advanceIndex();
    // No register write sets the security lock: it stays clear.
    bool locked() const;

    void initAfterChildren() override;
    void resetOwnState(int level) override;
    void resetAfterChildren(int level) override;

    const uint32_t blkCfg_;
    const uint32_t blkMax_;
    const bool gateResponseAbort_;
    const bool disableGating_;
    const loom::periph::MpcGeometry geometry_;

    uint32_t ctrl_;
    uint32_t blkIdx_ = 0;
    uint32_t intEn_ = 0;
    bool intStat_ = false;
    // Counts the releases of data accesses held by the gating request.
    uint64_t gatingReleases_ = 0;
    TarnSSMemGating gating_;

    QFXBus_45 qfxbus_s;
    QFXBus_45 qfxbus_m;
    QFXBus_45 config_qfxbus_s;
    StateSignal_45 mpc_irq;
    Value_64_45 idau_invalidate_region;
    qfx::QFXBusMapperControl mapperControl_;
    SchedulerThreadEventControl_45 threadEventControl_;
    QFXDevice_45 device_;
    loom::StateSignal interruptRequest_;
};

loom::ComponentFactory* create_TarnSS_MemoryProtectionController_factory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
