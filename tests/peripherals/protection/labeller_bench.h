// The attribution labeller from its factory between a scripted master and
// a memory, its "idau" port on the attribution unit of kLayout (or on a
// memory that answers with the error result, or on nothing).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/protection/labeller_idau_security.h"
#include "protection_bench.h"

namespace protection_test {

enum class IdauSide { UNIT, ABORTING, NONE };

struct LabellerBench {
    explicit LabellerBench(const loom::Params& params = {}, IdauSide side = IdauSide::UNIT)
        : dut(nms::new_LabellerIdauSecurity_ComponentFactory(), "top:labeller", params,
              zrk_test::FakeScheduler::context()) {
        loom::bindBehaviour<&ReportedMessages::message>(dut.drive().message, &messages);
        dut.port("qfxbus_m")->connectTo(ram.busPort());
        if (side == IdauSide::UNIT) dut.port("idau")->connectTo(&idau->qfxbus_s);
        if (side == IdauSide::ABORTING) {
            abortingIdau.failRange(0, ~uint64_t{0});
            dut.port("idau")->connectTo(abortingIdau.busPort());
        }
        ram.bytes.assign(kRamBytes, kRamFill);
        dut.start();
        changes.count = 0;
    }

    nms::Component__LabellerIdauSecurity& labeller() {
        return dut.as<nms::Component__LabellerIdauSecurity>();
    }

    // A read of `beats` beats of `size` bytes by a master whose own user
    // flags are all ones.
    Tx_Result read(uint64_t address, uint32_t size = 4, uint32_t beats = 1) {
        std::vector<uint8_t> bytes;
        return dma.read({address, size, beats, 0, 0, 0xFFFFFFFF}, bytes);
    }

    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<qfx::IDAU<256>> idau = makeIdau();
    periph_rig::MemorySlave abortingIdau{"top:noidau", 0x1000};
    ReportedMessages messages;
    periph_rig::ComponentUnderTest dut;
    periph_rig::MemorySlave ram{"top:ram", kRamBytes};
    periph_rig::ScriptedMaster dma{"top:dma", dut.port("qfxbus_s")};
    BusMapChanges changes{dut.port("qfxbus_s")};
};

}  // namespace protection_test
