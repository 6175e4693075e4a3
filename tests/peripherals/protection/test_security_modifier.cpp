// The security modifier from its factory: the decision over master
// security, target label and the two behaviours; the interrupt; the routes
// dropped by a change of "convertToSecure"; init and reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/protection/security_modifier.h"
#include "protection_bench.h"

namespace {

using namespace protection_test;
using loom::SignalState;

// Puts the modifier between a scripted master and a memory and checks what becomes of a read.
// Master security comes from `convertToSecure` and target security from the label in the user
// flags; where they disagree, one of the two behaviour parameters decides. The result is read from
// the memory's log, the non-secure bit of the access that arrived, and the interrupt probe. This
// constant is the label a plain secure page carries.
constexpr uint32_t kSecureLabel = 0x12;

struct ModifierBench {
    explicit ModifierBench(const loom::Params& params = {}, bool withIrq = true)
        : dut(nms::new_SecurityModifier_ComponentFactory(), "top:dma0_securitymodifier", params,
              zrk_test::FakeScheduler::context()) {
        dut.port("qfxbus_m")->connectTo(ram.busPort());
        // Left unconnected on request, to show that blocking does not depend on an interrupt line.
        if (withIrq) dut.port("irq")->connectTo(&irq.port());
        ram.bytes.assign(0x1000, kRamFill);
        dut.start();
        // Cleared after the start, so a test counts just the changes its own inputs cause.
        changes.count = 0;
    }

    nms::Component__SecurityModifier& modifier() { return dut.as<nms::Component__SecurityModifier>(); }

    // A read with the master's own security `flags` and the target's label.
    Tx_Result read(uint32_t flags, uint32_t label) {
        std::vector<uint8_t> bytes;
        // The address is fixed at 0x100, so a second read meets the route left by the first.
        return dma.read({0x100, 4, 1, flags, 0, label}, bytes);
    }
    // The non-secure bit of the last access the memory saw.
    bool lastNonSecure() const { return (ram.accesses.back().flags & qfx::attr::SECURITY_BIT0) != 0; }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    periph_rig::MemorySlave ram{"top:ram", 0x1000};
    periph_rig::ValueProbe<nms::StateSignal_45, SignalState> irq{SignalState::Released};
    periph_rig::ScriptedMaster dma{"top:dma", dut.port("qfxbus_s")};
    BusMapChanges changes{dut.port("qfxbus_s")};
    periph_rig::InputDriver<nms::Signal_45> convertToSecure{dut.port("convertToSecure")};
};

// SECURE and NON_SECURE_PASS both reach the memory and differ in the non-secure bit; BLOCKED means
// an abort, no access and one interrupt change.
enum Result { SECURE, NON_SECURE_PASS, BLOCKED };

struct ModifierCase {
    const char* title;
    const char* nsToS;
    const char* sToNs;
    bool masterSecure;
    uint32_t label;
    uint32_t masterFlags;
    Result result;
};

// In the behaviour columns 0 blocks, 1 transmits with the master's security and 2 converts to the
// target's; 7 acts like 1. Several rows give master flags that contradict the expected bit, such
// as NON_SECURE ending as SECURE, to show that those flags do not decide. 0x100000000 has zero in
// its low 32 bits and so blocks.
const ModifierCase kModifierCases[] = {
    {"never driven, no label: non-secure whatever the master says", "1", "1", false, 0, 0, NON_SECURE_PASS},
    {"secure master to secure space", "1", "1", true, kSecureLabel, NON_SECURE, SECURE},
    {"non-secure master to secure space, block", "0", "1", false, kSecureLabel, 0, BLOCKED},
    {"non-secure master to secure space, convert", "2", "1", false, kSecureLabel, NON_SECURE, SECURE},
    {"non-secure master to secure space, transmit", "1", "1", false, kSecureLabel, 0, NON_SECURE_PASS},
    {"non-secure master to secure space, 7 transmits", "7", "1", false, kSecureLabel, 0, NON_SECURE_PASS},
    {"secure master to non-secure space, convert", "1", "2", true, 0x10, 0, NON_SECURE_PASS},
    {"secure master to non-secure space, transmit", "1", "1", true, 0x10, NON_SECURE, SECURE},
    {"secure master to non-secure space, block", "1", "0", true, 0, 0, BLOCKED},
    {"only the low 32 bits count: 2^32 blocks", "0x100000000", "1", false, kSecureLabel, 0, BLOCKED},
};

TEST(SecurityModifier, TheDecisionByCase) {
    for (const ModifierCase& c : kModifierCases) {
        SCOPED_TRACE(c.title);
        ModifierBench bench(loom::Params{{"behaviour_ns_to_s", c.nsToS}, {"behaviour_s_to_ns", c.sToNs}});
        // The input is otherwise left undriven, so the non-secure rows also cover a line that was
        // not connected to any level.
        if (c.masterSecure) bench.convertToSecure.drive(SignalState::Asserted);
        const Tx_Result result = bench.read(c.masterFlags, c.label);
        if (c.result == BLOCKED) {
            EXPECT_EQ(result, Tx_Result::ABORT);
            EXPECT_TRUE(bench.ram.accesses.empty());
            ASSERT_EQ(bench.irq.changes.size(), 1u);
            EXPECT_EQ(bench.irq.value(), SignalState::Asserted);
            // Nothing arrived, so the checks on the access itself would have no entry to look at.
            continue;
        }
        EXPECT_EQ(result, Tx_Result::OK);
        ASSERT_EQ(bench.ram.accesses.size(), 1u);
        EXPECT_EQ(bench.lastNonSecure(), c.result == NON_SECURE_PASS);
        EXPECT_TRUE(bench.irq.changes.empty());
    }
}

TEST(SecurityModifier, ABlockedRouteIsKeptAndAbortsWithoutAnInterruptLine) {
    ModifierBench bench(loom::Params{{"behaviour_ns_to_s", "0"}}, false);
    EXPECT_EQ(bench.read(0, kSecureLabel), Tx_Result::ABORT);
    // The second read must give the same answer from the kept route, still without touching the
    // memory.
    EXPECT_EQ(bench.read(0, kSecureLabel), Tx_Result::ABORT);
    EXPECT_TRUE(bench.ram.accesses.empty());
}

TEST(SecurityModifier, OnlyAChangeOfMasterSecurityDropsTheRoutes) {
    ModifierBench bench;
    bench.convertToSecure.drive(SignalState::Asserted);
    // Repeats the level already held, so it must not count as a change.
    bench.convertToSecure.drive(SignalState::Asserted);
    EXPECT_EQ(bench.changes.count, 1);
    bench.convertToSecure.drive(SignalState::Released);
    EXPECT_EQ(bench.changes.count, 2);
    bench.read(0, 0);
    // The first read was routed as non-secure. Had that route been kept, the same read below would
    // still carry the non-secure bit.
    bench.convertToSecure.drive(SignalState::Asserted);
    bench.read(0, 0);
    ASSERT_EQ(bench.ram.accesses.size(), 2u);
    EXPECT_TRUE((bench.ram.accesses[0].flags & qfx::attr::SECURITY_BIT0) != 0);
    EXPECT_FALSE(bench.lastNonSecure()) << "decided again as secure (transmit)";
}

TEST(SecurityModifier, ResetKeepsTheMasterSecurityAndInitClearsIt) {
    ModifierBench bench;
    bench.convertToSecure.drive(SignalState::Asserted);
    // A reset leaves the driven level in force, whereas `init` returns to non-secure even though
    // the line was not released.
    bench.dut.drive().reset(0);
    EXPECT_TRUE(bench.modifier().masterSecure());
    bench.dut.drive().init();
    EXPECT_FALSE(bench.modifier().masterSecure());
}

}  // namespace
