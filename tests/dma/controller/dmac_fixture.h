// A small tree around one DMA controller: a 25 MHz clock (master clock and
// divider) on clk_in, the controller from its factory with a parameter map,
// a bus master on qfxbus_s with a random-context generator for register
// reads and writes with any attributes, and the "$control" driver a parent
// would hold. Time is the fake scheduler's; nothing runs on SystemC.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bus/master/bus_master_factory.h"
#include "bus/master/random_context_transaction_generator.h"
#include "bus/protocol/bus_ports.h"
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "framework/clock/clock_divider.h"
#include "framework/clock/master_clock.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/support/fake_scheduler.h"

namespace dmac_test {

// Attribute words of register accesses: bit 10 privileged, bit 11 non-secure.
inline constexpr uint32_t kSecurePrivileged = 1u << 10;
inline constexpr uint32_t kSecureUnprivileged = 0;
inline constexpr uint32_t kNonSecurePrivileged = 1u << 10 | 1u << 11;
inline constexpr uint32_t kNonSecureUnprivileged = 1u << 11;

inline constexpr const char* kInstanceName = "board:dmac";

struct BusAnswer {
    qfx::Tx_Result result;
    uint32_t value;
};

class DmacFixture {
public:
    static constexpr uint64_t kClockHz = 25000000;

    // Controllers alive at once need names of their own: each registers its
    // debug-and-trace instance under its path.
    explicit DmacFixture(const loom::Params& params = {}, bool withClock = true,
                         const char* instanceName = kInstanceName)
        : masterClock_("board:master_clock", zrk_test::FakeScheduler::context()),
          divider_("board:clk25", zrk_test::FakeScheduler::context(), kClockHz, 1) {
        masterClock_.findPort("clk_out")->connectTo(divider_.findPort("clk_in"));
        loom::ComponentFactory* factory = create_uvo_dmac_factory();
        component_.reset(factory->instantiate(instanceName, zrk_test::FakeScheduler::context(), params));
        factory->release();
        dmac = dynamic_cast<uvo_dmac*>(component_.get());
        if (withClock) divider_.findPort("clk_out")->connectTo(&dmac->clk_in);
        control.connectTo(dmac->findPort("$control"));

        loom::ComponentFactory* masters = qfx::createBusMasterFactory();
        master_.reset(masters->instantiate("board:cpu_master", zrk_test::FakeScheduler::context(), {}));
        masters->release();
        master_->findPort("qfxbus_m")->connectTo(&dmac->qfxbus_s);
        qfx::TransactionMasterControl masterControl;
        masterControl.connectTo(master_->findPort("control"));
        generator_.reset(masterControl.connector.createRandomContextTransactionGenerator());
    }

    // The clock tree's reset, then the controller's init and reset.
    void start() {
        for (loom::ComponentBase* clock : {static_cast<loom::ComponentBase*>(&masterClock_),
                                           static_cast<loom::ComponentBase*>(&divider_)}) {
            loom::LOOMControlProtocol driver;
            driver.connectTo(clock->findPort("$control"));
            driver.connector.init();
            driver.connector.reset(0);
        }
        control.connector.init();
        control.connector.reset(0);
    }

    // A bus read of `bytes` bytes at `offset`; the value starts as `preload`.
    BusAnswer read(uint64_t offset, uint32_t attributes, uint32_t bytes = 4, uint32_t preload = 0) {
        uint8_t data[16] = {};
        std::memcpy(data, &preload, sizeof preload);
        qfx::AccessDescriptor access = describe(bytes, data);
        const qfx::TransactionAttributes attributeRecord{attributes};
        const qfx::Tx_Result result = generator_->read(&attributeRecord, &context_, offset, access);
        BusAnswer answer{result, 0};
        std::memcpy(&answer.value, data, sizeof answer.value);
        return answer;
    }

    qfx::Tx_Result write(uint64_t offset, uint32_t value, uint32_t attributes, uint32_t bytes = 4) {
        uint8_t data[16] = {};
        std::memcpy(data, &value, sizeof value);
        qfx::AccessDescriptor access = describe(bytes, data);
        const qfx::TransactionAttributes attributeRecord{attributes};
        return generator_->write(&attributeRecord, &context_, offset, access);
    }

    zrk_test::FakeScheduler scheduler;
    uvo_dmac* dmac = nullptr;
    loom::LOOMControlProtocol control;

private:
    static qfx::AccessDescriptor describe(uint32_t bytes, uint8_t* data) {
        qfx::AccessDescriptor access;
        access.size = __builtin_ctz(bytes);
        access.data = data;
        return access;
    }

    loom::MasterClock masterClock_;
    loom::ClockDivider divider_;
    std::unique_ptr<loom::ComponentBase> component_;
    std::unique_ptr<loom::ComponentBase> master_;
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator_;
    qfx::RequestContext context_;
};

}  // namespace dmac_test
