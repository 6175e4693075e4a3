// A gating behind a real bus modifier, between a scripted master and a
// memory: a route over a page of mixed blocks keeps its intermediary for
// every access, and destroying the gating sends the master back to the
// mapper instead of to a gone intermediary.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bus/interconnect/bus_mapper.h"
#include "recording_gating.h"
#include "tests/bus/interconnect/bus_mapper_fixture.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"

namespace {

using periph_rig::NON_SECURE;

struct GatedRoute : ::testing::Test {
    GatedRoute() {
        // Blocks of 256 bytes: in the page at 0x1000 only block 0x1F00 is
        // non-secure.
        security_test::useBlocks(*gating, 256, {0x80000000, 0});
        owner.onRemap = [this](qfx::RemapRequest& request) -> unsigned int {
            ++decisions;
            if (!gating) return loom::periph::REMAP_PASS;
            const bool nonSecure = request.attributes.has(qfx::attr::SECURITY_BIT0);
            return gating->applyGate(&request, request.address, nonSecure, 0);
        };
        mapper->findPort("qfxbus_m")->connectTo(memory.busPort());
        memory.bytes.assign(memory.bytes.size(), 0x5A);
    }

    std::unique_ptr<qfx::QFXBusMapper<1, 1>> mapper = qfx::testing::makeMapper<1, 1>();
    qfx::testing::MapperOwner owner{*mapper};
    periph_rig::MemorySlave memory{"top:memory", 0x4000};
    periph_rig::ScriptedMaster cpu{"top:cpu", mapper->findPort("qfxbus_s")};
    std::unique_ptr<security_test::RecordingGating> gating =
        std::make_unique<security_test::RecordingGating>();
    int decisions = 0;
};

TEST_F(GatedRoute, EveryAccessOfAMixedPageIsDecidedByItsOwnBlock) {
    for (int round = 0; round < 50; ++round) {
        cpu.readChecked("non-secure block", {0x1F10, 4, 1, NON_SECURE}, 0x5A5A5A5A);
        cpu.readChecked("secure block reads zero", {0x1E10, 4, 1, NON_SECURE}, 0);
        cpu.writeChecked("non-secure block takes the write", {0x1F10, 4, 1, NON_SECURE}, 0x5A5A5A5A);
        cpu.writeChecked("secure block ignores the write", {0x1E10, 4, 1, NON_SECURE}, 0xDEADBEEF);
    }
    EXPECT_EQ(decisions, 2) << "one route for the page in each direction";
    EXPECT_EQ(memory.bytes[0x1E10], 0x5A);
    EXPECT_EQ(memory.accesses.size(), 100u);
}

TEST_F(GatedRoute, DestroyingTheGatingLeavesTheRoute) {
    cpu.readChecked("secure block reads zero", {0x1E10, 4, 1, NON_SECURE}, 0);
    gating.reset();
    cpu.readChecked("decided again, now passed", {0x1E10, 4, 1, NON_SECURE}, 0x5A5A5A5A);
    EXPECT_EQ(decisions, 2);
}

}  // namespace
