// The power dependency control matrix: it watches the power state that each
// domain's power policy unit reports and drives one power request per
// domain; software programs the dependencies through twelve registers behind
// the bus slave child "qfxbus_s" (4 KiB, word accesses only).
//
// The request rule (requestedDomains): the register of domain d lists the
// domains that d needs powered while d is ON. Output i is asserted (power
// requested) exactly when some domain d has its ON flag set and bit i set in
// its register; otherwise it is released. So only domains that are ON cause
// requests, a domain whose register is 0 causes none, and with no domain ON
// nothing is requested.
//
// A request can power a unit up, whose new state comes back on a state input
// while the outputs are being driven. Such an input (or a register write)
// only records its change; the running update then runs once more if a flag
// or a register changed. Outside an update every state input and write
// re-drives every output.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "bus/protocol/bus_ports.h"
#include "debug/core/params.h"
#include "framework/protocol/signal_port.h"
#include "framework/schedaccess/component_with_scheduler_access.h"
#include "peripherals/power/pdcm_domains.h"

namespace PDCM {

class PDCM : public loom::ComponentWithSchedulerAccess {
public:
    static constexpr uint64_t kWindowBytes = 0x1000;
    // The value of a domain's state input that means ON, by unit version.
    static constexpr uint32_t kOnStateVersion0 = 0x40;
    static constexpr uint32_t kOnStateVersion1 = 0x100;

    PDCM(const std::string& name, loom::SimulationEngine* context, const loom::Params& params);
    ~PDCM() override;

    // Drives every output, in ascending domain index, from the rule above.
    void updatePowerRequests();

private:
    qfx::Tx_Result deviceRead(qfx::ReadTransaction tx);
    qfx::Tx_Result deviceWrite(qfx::WriteTransaction tx);
    void setDomainState(uint32_t domainIndex, unsigned int value);
    void reset(int level);
    // After a change (`changed` says whether anything differs): outside an
    // update, runs one; inside, asks the running one to run again.
    void reevaluate(bool changed);

    qfx::Bus qfxbus_s_;
    qfx::Device device_;
    std::array<loom::ValuePort, kStateInputCount> stateInputs_;
    std::array<loom::Signal, kDomainCount> requestOutputs_;
    loom::ComponentBase* busSlave_ = nullptr;

    // One per row of kDomains.
    Dependencies dependencies_{};
    DomainFlags domainOn{};
    uint32_t ppu_version = 0;
    std::map<int32_t, loom::Signal*> outputByIndex_;
    bool updating_ = false;
    bool updateAgain_ = false;
};

}  // namespace PDCM
