// The peripheral protection controller from its factory: the decision over
// configuration words, parameters, attributes, label and port; the routes
// each configuration input drops; its messages; init and reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "protection_bench.h"

namespace {

using namespace protection_test;
using loom::SignalState;

// Sizes both port arrays of the bench; configuration words carry one bit for each port, so bits 0
// to 15 matter and bit 16 serves as the out-of-range case.
constexpr uint32_t kPpcPorts = 16;

// Builds the indexed names used for port lookup and for the bench's own instances:
// element("qfxbus_m", 3) gives "qfxbus_m[3]".
std::string element(const char* name, uint32_t i) {
    return std::string(name) + "[" + std::to_string(i) + "]";
}

// Surrounds the controller with one scripted master and one memory for each of its 16 ports, so a
// read entering at qfxbus_s[i] can be seen arriving, or not, behind qfxbus_m[i]. A change counter
// sits on the same slave port as the master.
struct PpcBench {
    explicit PpcBench(const loom::Params& params = {})
        : dut(nms::new_TarnSS_PeripheralProtectionController_ComponentFactory(), "top:ppc", params,
              zrk_test::FakeScheduler::context()) {
        loom::bindBehaviour<&ReportedMessages::message>(dut.drive().message, &messages);
        dut.port("ppc_irq")->connectTo(&irq.port());
        for (uint32_t i = 0; i < kPpcPorts; ++i) {
            peripherals.push_back(std::make_unique<periph_rig::MemorySlave>(element("top:apb", i), 0x1000));
            // A non-zero fill lets a passed read (0x5A5A5A5A) be told from one answered with
            // zeros.
            peripherals.back()->bytes.assign(0x1000, kRamFill);
            dut.port(element("qfxbus_m", i))->connectTo(peripherals.back()->busPort());
            masters.push_back(std::make_unique<periph_rig::ScriptedMaster>(element("top:cpu", i),
                                                                           dut.port(element("qfxbus_s", i))));
            changes.push_back(std::make_unique<BusMapChanges>(dut.port(element("qfxbus_s", i))));
        }
        dut.start();
        // Discards any changes announced during start(), so the tests count only those they cause
        // themselves.
        for (auto& c : changes) c->count = 0;
    }

    // A 4-byte read of port `port`: its result and value.
    Tx_Result read(uint32_t port, uint32_t flags, uint32_t label, uint32_t& value) {
        std::vector<uint8_t> bytes;
        const Tx_Result result = masters[port]->read({0x10, 4, 1, flags, 0, label}, bytes);
        // Assembles the bytes with the lowest address least significant. The top byte is widened
        // to unsigned first, because shifting a promoted int by 24 could reach the sign bit. Any
        // other length yields 0xBAD, which matches neither the fill nor zero.
        value =
            bytes.size() == 4 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24 : 0xBAD;
        return result;
    }
    std::vector<int> changeCounts() const {
        std::vector<int> counts;
        for (const auto& c : changes) counts.push_back(c->count);
        return counts;
    }

    // Members are constructed in declaration order, so the scheduler exists before dut, whose
    // initializer calls FakeScheduler::context(). It and the messages are also destroyed after
    // dut.
    zrk_test::FakeScheduler scheduler;
    ReportedMessages messages;
    periph_rig::ComponentUnderTest dut;
    periph_rig::ValueProbe<nms::StateSignal_45, SignalState> irq{SignalState::Released};
    std::vector<std::unique_ptr<periph_rig::MemorySlave>> peripherals;
    std::vector<std::unique_ptr<periph_rig::ScriptedMaster>> masters;
    std::vector<std::unique_ptr<BusMapChanges>> changes;
    // These drivers look up ports on dut, so they must be declared after it. Their initializers
    // run before the constructor body, which means the inputs are already connected when start()
    // is called.
    periph_rig::InputDriver<nms::ValueState_45> nonsec{dut.port("cfg_nonsec")};
    periph_rig::InputDriver<nms::ValueState_45> ap{dut.port("cfg_ap")};
    periph_rig::InputDriver<nms::ValueState_45> secResp{dut.port("cfg_sec_resp")};
};

// RAZ still returns an OK status but reads as zero; ABORT returns the abort status. In both cases
// the peripheral must see no access.
enum Outcome { PASS, RAZ, ABORT };

struct DecisionCase {
    const char* title;
    loom::Params params;
    uint32_t nonsec, ap, secResp;
    uint32_t port;
    uint32_t flags;
    uint32_t label;
    Outcome outcome;
    // True expects exactly one change, ending Asserted; false expects none.
    bool irq;
};

// Each row reads one port with its own bits: 0xFFFE disables port 0, 0x20 masks port 5 while
// 0xFFDF disables it, and 0x8000 is bit 15. A security mismatch on an enabled, gated port raises
// the interrupt, whereas an access wrong only in privilege reads as zero silently. Labels 0x10 and
// 0x12 give opposite results behind the same non-secure port.
const DecisionCase kDecisions[] = {
    {"secure privileged after reset", {}, 0, 0, 0, 0, PRIVILEGED, 0, PASS, false},
    {"secure unprivileged after reset", {}, 0, 0, 0, 0, 0, 0, RAZ, false},
    {"non-secure to a secure port", {}, 0, 0, 0, 0, PRIVILEGED | NON_SECURE, 0, RAZ, true},
    {"the same with the abort response", {}, 0, 0, 1, 0, PRIVILEGED | NON_SECURE, 0, ABORT, true},
    {"only bit 0 of the response word counts", {}, 0, 0, 2, 0, PRIVILEGED | NON_SECURE, 0, RAZ, true},
    {"secure to a non-secure port", {}, 0x1, 0, 0, 0, PRIVILEGED, 0, RAZ, true},
    {"non-secure to a non-secure port", {}, 0x1, 0, 0, 0, PRIVILEGED | NON_SECURE, 0x10, PASS, false},
    {"non-secure to a secure target behind a non-secure port",
     {},
     0x1,
     0,
     1,
     0,
     PRIVILEGED | NON_SECURE,
     0x12,
     ABORT,
     true},
    {"unprivileged where the port admits it", {}, 0x1, 0x1, 0, 0, NON_SECURE, 0, PASS, false},
    {"another port's bits do not count", {}, 0x2, 0x2, 0, 0, NON_SECURE, 0, RAZ, true},
    {"wrongly secured and unprivileged: forbidden", {}, 0, 0, 0, 0, NON_SECURE, 0, RAZ, true},
    {"port disabled", {{"PORTx_ENABLE", "0xFFFE"}}, 0, 0, 1, 0, PRIVILEGED | NON_SECURE, 0, RAZ, false},
    {"debug access to a disabled port",
     {{"PORTx_ENABLE", "0xFFFE"}},
     0,
     0,
     1,
     0,
     DEBUG | NON_SECURE,
     0,
     PASS,
     false},
    {"masked port passes while disabled",
     {{"NONSEC_MASK", "0x20"}, {"PORTx_ENABLE", "0xFFDF"}},
     0,
     0,
     1,
     5,
     NON_SECURE,
     0x12,
     PASS,
     false},
    {"gating disabled", {{"DISABLE_GATING", "true"}}, 0, 0, 1, 7, NON_SECURE, 0x12, PASS, false},
    {"port 15 by its own bits", {}, 0x8000, 0x8000, 0, 15, NON_SECURE, 0, PASS, false},
};

TEST(PeripheralProtection, TheDecisionInItsOrder) {
    for (const DecisionCase& c : kDecisions) {
        SCOPED_TRACE(c.title);
        // A fresh bench for each row applies its parameters at instantiation and starts the access
        // and interrupt records empty.
        PpcBench bench(c.params);
        // The words must be driven after the bench has started, because init and reset clear them.
        bench.nonsec.drive(c.nonsec);
        bench.ap.drive(c.ap);
        bench.secResp.drive(c.secResp);
        uint32_t value = 0;
        const Tx_Result result = bench.read(c.port, c.flags, c.label, value);
        EXPECT_EQ(result, c.outcome == ABORT ? Tx_Result::ABORT : Tx_Result::OK);
        if (c.outcome == PASS) {
            EXPECT_EQ(value, 0x5A5A5A5Au);
        } else if (c.outcome == RAZ) {
            EXPECT_EQ(value, 0u);
        }
        // Counting accesses at the peripheral shows that a refused read was stopped in the
        // controller, which the returned value alone would not prove.
        EXPECT_EQ(bench.peripherals[c.port]->accesses.size(), c.outcome == PASS ? 1u : 0u);
        EXPECT_EQ(bench.irq.changes.size(), c.irq ? 1u : 0u);
        EXPECT_EQ(bench.irq.value(), c.irq ? SignalState::Asserted : SignalState::Released);
    }
}

// Two identical forbidden reads must record two interrupt changes although nothing releases the
// signal in between, so a refusal may not be remembered and answered without a new decision. The
// two permitted reads leave the count at 2.
TEST(PeripheralProtection, EveryForbiddenAccessIsDecidedAndSignalled) {
    PpcBench bench;
    uint32_t value = 0;
    bench.read(0, NON_SECURE, 0, value);
    bench.read(0, NON_SECURE, 0, value);
    EXPECT_EQ(bench.irq.changes.size(), 2u);
    bench.read(0, PRIVILEGED, 0, value);
    bench.read(0, PRIVILEGED, 0, value);
    EXPECT_EQ(bench.irq.changes.size(), 2u);
}

// Each word is compared with its own previous value. Driving nonsec from 0 to 0x0008 drops port 3
// only, and repeating it drops nothing. Then ap going from 0 to 0x0009 drops ports 0 and 3,
// bringing their counts to 1 and 2.
TEST(PeripheralProtection, AConfigurationWordDropsTheRoutesOfThePortsWhoseBitChanged) {
    PpcBench bench;
    std::vector<int> port3(kPpcPorts, 0);
    port3[3] = 1;
    bench.nonsec.drive(0x0008);
    EXPECT_EQ(bench.changeCounts(), port3);
    bench.nonsec.drive(0x0008);
    EXPECT_EQ(bench.changeCounts(), port3);
    bench.nonsec.drive(0x10008);
    EXPECT_EQ(bench.changeCounts(), port3) << "bit 16 is no port";
    EXPECT_EQ(bench.nonsec.read(), 0x10008u);
    bench.ap.drive(0x0009);
    port3[0] = 1;
    port3[3] = 2;
    EXPECT_EQ(bench.changeCounts(), port3);
    // The response word is stored and can be read back, but changing it drops no route.
    bench.secResp.drive(1);
    EXPECT_EQ(bench.changeCounts(), port3);
    EXPECT_EQ(bench.secResp.read(), 1u);
}

TEST(PeripheralProtection, AnAttributionChangeDropsTheRoutesOfEveryPort) {
    PpcBench bench;
    // The bench does not connect this input, so the test binds its own driver to it.
    periph_rig::InputDriver<nms::Value_64_45> invalidate(bench.dut.port("idau_invalidate_region"));
    invalidate.drive(0x1234u);
    EXPECT_EQ(bench.changeCounts(), std::vector<int>(kPpcPorts, 1));
}

// Reset and init are checked separately; nonsec is set again between them, since otherwise init
// would have nothing to clear.
TEST(PeripheralProtection, InitAndResetClearTheWordsAndNothingElse) {
    PpcBench bench;
    bench.nonsec.drive(0xFFFF);
    bench.ap.drive(0xFFFF);
    bench.secResp.drive(1);
    bench.dut.drive().reset(0);
    EXPECT_EQ(bench.nonsec.read(), 0u);
    EXPECT_EQ(bench.ap.read(), 0u);
    EXPECT_EQ(bench.secResp.read(), 0u);
    EXPECT_TRUE(bench.irq.changes.empty());
    bench.nonsec.drive(0x1);
    bench.dut.drive().init();
    EXPECT_EQ(bench.nonsec.read(), 0u);
}

// Of the three reads only the debug one leaves a line, ending in its port number 2; the permitted
// and the forbidden read stay silent at this level.
TEST(PeripheralProtectionMessages, LevelThreeTellsDebugAccessesOnly) {
    PpcBench bench(loom::Params{{"diagnostics", "3"}});
    uint32_t value = 0;
    bench.read(2, DEBUG, 0, value);
    bench.read(0, PRIVILEGED, 0, value);
    bench.read(0, NON_SECURE, 0, value);
    EXPECT_EQ(bench.messages.lines, std::vector<std::string>{"1 Debug access always granted: 2"});
}

TEST(PeripheralProtectionMessages, LevelFourTellsEachStep) {
    // 0xFFFB has bit 2 clear, so port 2 is the disabled one. Its read yields a single line without
    // the attribute line, because the enable check comes first.
    PpcBench bench(loom::Params{{"diagnostics", "4"}, {"PORTx_ENABLE", "0xFFFB"}});
    bench.secResp.drive(1);
    uint32_t value = 0;
    bench.read(0, PRIVILEGED, 0, value);
    // An access refused for privilege alone reads as zero even though the response word is 1; the
    // security violation on port 12 below gets the abort.
    bench.read(1, 0, 0, value);
    bench.read(12, PRIVILEGED | NON_SECURE, 0, value);
    bench.read(2, PRIVILEGED, 0, value);
    EXPECT_EQ(bench.messages.lines, (std::vector<std::string>{
                                        "2 HNONSEC:0 priv:1 so:1 po:1",
                                        "2 PPC remap ok: 0",
                                        "2 HNONSEC:0 priv:0 so:1 po:1",
                                        "2 PPC access: RAZ/WI",
                                        "2 HNONSEC:1 priv:1 so:1 po:1",
                                        "2 Deny PPC access: 12(ABORT)",
                                        "2 PORTx_ENABLE ignore: 2",
                                    }));
}

// Both reads would leave messages at this level with gating on, and the first would also raise the
// interrupt.
TEST(PeripheralProtectionMessages, DisabledGatingIsSilent) {
    PpcBench bench(loom::Params{{"diagnostics", "4"}, {"DISABLE_GATING", "1"}});
    uint32_t value = 0;
    bench.read(0, NON_SECURE, 0, value);
    bench.read(1, DEBUG, 0, value);
    EXPECT_TRUE(bench.messages.lines.empty());
    EXPECT_TRUE(bench.irq.changes.empty());
}

}  // namespace
