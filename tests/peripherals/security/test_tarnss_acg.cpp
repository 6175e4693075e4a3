// The access control gate between a scripted master and a memory, without
// a simulation: power statuses, the external gate, the wake request, the
// route drops each change makes, the disabled gate; then its factory and
// debug view.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/protocol/signal_protocols.h"
#include "mpc_bench.h"
#include "peripherals/security/tarnss_acg.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/support/release_text.h"

namespace {

using loom::SignalState;
using qfx::Tx_Result;
using namespace security_test;
namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Drives the gate's status and gate inputs, then judges it by three outputs: the status of a read
// through `qfxbus_s`, the count of map changes seen on that port, and the levels driven on
// `wake_request`. AcgBench wires the probes around one component, starts it and zeroes the change
// count, so a test counts what its own steps cause. The wake history is not zeroed: it keeps one
// Released entry from start-up, and the size checks allow for it. Both power statuses count as on
// from the start, so a test drives just the input it wants to close.
constexpr uint32_t kOn = 0x40;

// Members are built in declaration order: the scheduler precedes the component, whose constructor
// arguments call FakeScheduler::context(), and the component precedes the master, the change
// counter and the drivers, which look up its ports. Keep that order when adding members.
struct AcgBench {
    explicit AcgBench(const loom::Params& params = {})
        : dut(nms::create_TarnSS_AccessControlGate_factory(), "top:acg", params,
              zrk_test::FakeScheduler::context()) {
        dut.port("qfxbus_m")->connectTo(memory.busPort());
        // Connected before start(), so that the release driven at start-up reaches the probe's
        // history.
        dut.port("wake_request")->connectTo(&wake.port());
        memory.bytes.assign(0x2000, kFill);
        dut.start();
        // Discards map changes announced while starting; otherwise the exact counts in the tests
        // would depend on start-up.
        changes.count = 0;
    }

    Tx_Result read(uint32_t flags = 0) {
        std::vector<uint8_t> bytes;
        return cpu.read({0x100, 4, 1, flags}, bytes);
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    periph_rig::MemorySlave memory{"top:sram", 0x2000};
    periph_rig::ValueProbe<nms::Signal_45, SignalState> wake{SignalState::Released};
    periph_rig::ScriptedMaster cpu{"top:cpu", dut.port("qfxbus_s")};
    BusMapChanges changes{dut.port("qfxbus_s")};
    periph_rig::InputDriver<nms::Value_45> masterStatus{dut.port("master_ppuhwstat")};
    periph_rig::InputDriver<nms::Value_45> slaveStatus{dut.port("slave_ppuhwstat")};
    periph_rig::InputDriver<nms::Signal_45> extGate{dut.port("ext_gate")};
};

struct Acg : ::testing::Test {
    AcgBench bench;
};

TEST_F(Acg, BothDomainsOnAfterResetAndTheWakeRequestCleared) {
    EXPECT_EQ(bench.read().status, Tx_Result::OK);
    // The probe itself begins Released, so its value could not show that the gate drove the line;
    // the history entry does.
    ASSERT_EQ(bench.wake.changes.size(), 1u);
    EXPECT_EQ(bench.wake.changes[0].second, SignalState::Released);
}

TEST_F(Acg, ADomainThatIsOffRefusesAndAsksToWake) {
    bench.masterStatus.drive(kOn);
    EXPECT_EQ(bench.changes.count, 0) << "no change, no drop";
    bench.slaveStatus.drive(0x1);
    EXPECT_EQ(bench.changes.count, 1);
    EXPECT_EQ(bench.read().status, Tx_Result::ABORT);
    EXPECT_EQ(bench.wake.value(), SignalState::Asserted);
    // 0x1 and 0x2 differ as values but both mean off: the verdict does not change, so no route is
    // dropped.
    bench.slaveStatus.drive(0x2);
    EXPECT_EQ(bench.changes.count, 1) << "still off";
    bench.slaveStatus.drive(kOn);
    EXPECT_EQ(bench.changes.count, 2);
    EXPECT_EQ(bench.wake.value(), SignalState::Released);
    EXPECT_EQ(bench.read().status, Tx_Result::OK);
}

// The low half is compared for equality, not tested for a bit: 0x10040 masks to 0x40 and is on,
// while 0x41 and 0x140 contain bit 6 yet are off. The slave stays on, so the master's value alone
// decides.
TEST_F(Acg, OnlyTheLowSixteenBitsExactly0x40CountAsOn) {
    struct Status {
        uint32_t value;
        bool on;
    };
    for (const Status& s : {Status{0x10040, true}, Status{0x41, false}, Status{0x140, false},
                            Status{0xFFFF0040, true}, Status{0, false}}) {
        bench.masterStatus.drive(s.value);
        EXPECT_EQ(bench.read().status, s.on ? Tx_Result::OK : Tx_Result::ABORT) << std::hex << s.value;
    }
}

TEST_F(Acg, TheExternalGateRefusesWithoutAWakeRequest) {
    bench.extGate.drive(SignalState::Asserted);
    EXPECT_EQ(bench.changes.count, 1);
    EXPECT_EQ(bench.read().status, Tx_Result::ABORT);
    EXPECT_EQ(bench.wake.changes.size(), 1u) << "only the reset's clear";
    bench.extGate.drive(SignalState::Asserted);
    EXPECT_EQ(bench.changes.count, 1);
    bench.extGate.drive(SignalState::Released);
    EXPECT_EQ(bench.changes.count, 2);
    EXPECT_EQ(bench.read().status, Tx_Result::OK);
}

// Both reasons to refuse hold at once, yet the debug read neither fails nor adds a wake request.
TEST_F(Acg, DebugAccessesPassWhateverTheGate) {
    bench.extGate.drive(SignalState::Asserted);
    bench.masterStatus.drive(0);
    EXPECT_EQ(bench.read(periph_rig::DEBUG).status, Tx_Result::OK);
    EXPECT_EQ(bench.wake.changes.size(), 1u);
}

TEST_F(Acg, ResetOpensTheGateAndClearsTheWakeRequest) {
    bench.masterStatus.drive(0);
    bench.extGate.drive(SignalState::Asserted);
    bench.read();
    // Sampled here because closing the gate has already announced changes. The drivers are not
    // touched after the reset, so the OK read below shows that reset itself restores the open
    // state, whatever levels were last driven.
    const int before = bench.changes.count;
    bench.dut.drive().reset(0);
    EXPECT_GT(bench.changes.count, before);
    EXPECT_EQ(bench.wake.value(), SignalState::Released);
    EXPECT_EQ(bench.read().status, Tx_Result::OK);
}

TEST(AcgDisabled, EverythingPassesWithoutSideEffects) {
    AcgBench bench(loom::Params{{"enabled", "false"}});
    bench.masterStatus.drive(0);
    bench.slaveStatus.drive(0);
    bench.extGate.drive(SignalState::Asserted);
    EXPECT_EQ(bench.read().status, Tx_Result::OK);
    EXPECT_EQ(bench.changes.count, 0);
    ASSERT_EQ(bench.wake.changes.size(), 1u) << "only the reset's clear";
    bench.masterStatus.drive(kOn);
    bench.slaveStatus.drive(kOn);
    EXPECT_EQ(bench.wake.changes.size(), 1u);
    // Emptied so that the single entry expected next can come from the reset alone.
    bench.wake.changes.clear();
    bench.dut.drive().reset(0);
    ASSERT_EQ(bench.wake.changes.size(), 1u) << "reset clears the wake request even when disabled";
    EXPECT_EQ(bench.changes.count, 0);
}

TEST(AcgFactory, OneEntryWithTheEnableParameter) {
    loom::ComponentFactory* factory = nms::create_TarnSS_AccessControlGate_factory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& own = *factory->getEntry(0);
    EXPECT_STREQ(own.targetInfo->targetName, "TarnSS_AccessControlGate");
    EXPECT_STREQ(own.targetInfo->description, "Tarn Subsystem Access Control Gate");
    EXPECT_STREQ(own.targetInfo->classification, "Other");
    EXPECT_STREQ(own.targetInfo->version, zrk_test::kReleaseText);
    ASSERT_EQ(own.parameterCount, 1u);
    const quorix::QEDIParameterInfo_t& enabled = own.parameterInfos[0];
    EXPECT_STREQ(enabled.name, "enabled");
    EXPECT_EQ(enabled.id, 0x10000091u);
    EXPECT_EQ(enabled.dataType, quorix::QEDI_PARAM_BOOL);
    EXPECT_EQ(enabled.defaultValue, 1);
    EXPECT_STREQ(enabled.defaultString, "true");
    EXPECT_STREQ(enabled.description,
                 "Enable the ACG. If disabled, will let all transactions through without side effects.");
    // Released last, since `own` and `enabled` refer to records obtained from the factory.
    factory->release();
}

TEST(AcgDebugView, OnlyTheGenericRegister) {
    periph_rig::installRigAdapterMaker();
    AcgBench bench;
    bench.dut.configure();
    EXPECT_EQ(bench.dut.drive().getProperty("component_type"), "Other");
    quorix::QEDI& qedi = bench.dut.debugView().target();
    quorix::QEDIRegisterGroup_t groups[4];
    uint32_t groupCount = 0;
    ASSERT_EQ(qedi.QEDIGetRegisterGroups(0, 4, &groupCount, groups), quorix::QEDI_RET_OK);
    ASSERT_EQ(groupCount, 1u);
    quorix::QEDIRegisterInfo_t info;
    uint32_t count = 0;
    // Asks for one register because `info` holds one; registerCount shows that there is no second.
    ASSERT_EQ(qedi.QEDIGetRegisterMap(groups[0].groupId, 0, 1, &count, &info), quorix::QEDI_RET_OK);
    ASSERT_EQ(groups[0].registerCount, 1u);
    EXPECT_STREQ(info.name, "ETFR");
    EXPECT_EQ(info.registerId, 0u);
}

}  // namespace
