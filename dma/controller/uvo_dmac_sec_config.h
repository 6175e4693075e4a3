// The secure configuration block: the world of each channel (SCFG_CHSEC0)
// and the security violations of register accesses with their interrupt.
#pragma once

#include <cstdint>
#include <vector>

#include "dma/controller/uvo_dmac_config.h"
#include "dma/controller/uvo_dmac_register_handle.h"

class uvo_dmac;

namespace ns_uvo_dmac {

class UvoDmacChannel;

class UvoDmacSecConfig {
public:
    UvoDmacSecConfig(const UvoDmacConfig& config, uvo_dmac& controller);

    void addChannel(UvoDmacChannel* channel) { channels_.push_back(channel); }

    // A bus access broke a register's secure-only flag.
    void reportSecurityViolation();
    // irq_sec_viol_err follows INTR_SECACCVIO.
    void updateViolationIrq();

    // Register hooks.
    void writeIntrStatus(std::uint32_t value);
    void writeChSec(std::uint32_t value);

private:
    UvoDmacConfig config_;
    uvo_dmac* controller_;
    RegisterHandle ctrl_;
    RegisterHandle intrStatus_;
    RegisterHandle chSec_;
    std::vector<UvoDmacChannel*> channels_;
};

}  // namespace ns_uvo_dmac
