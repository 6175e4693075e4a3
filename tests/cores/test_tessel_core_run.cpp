// The processor core's own behaviour on the SystemC scheduler, in the small
// tree of core_tree.h: the test drives the reset, wait, vector-base and
// interrupt inputs and records the outputs.
#include "bus/master/qfxbusmaster.h"
#include "opal/control/opal_shutdown_signal.h"
#include "tests/cores/core_tree.h"
#include "tests/cores/elf_fixture.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

using core_test::kTable;
using core_test::SignalRecorder;
using loom::SignalState;
using sc_core::sc_time;
using sc_core::SC_US;
using zrk_test::atStart;

constexpr uint64_t kCyclesPerMicrosecond = 25;

class CoreRun : public ::testing::Test, protected core_test::CoreTree {};

TEST_F(CoreRun, BootsFromTheVectorTableWithAPrivilegedSecureDataFetch) {
    start();
    uint64_t cyclesAt10 = 0;
    atStart([&] {
        sc_core::wait(sc_time(10, SC_US));
        cyclesAt10 = ticks.connector.getValue();
    });
    zrk_test::runFor(sc_time(40, SC_US));
    EXPECT_EQ(fetchedAddresses(), (std::vector<uint64_t>{kTable, kTable + 4}));
    for (const auto& access : memory.accesses) {
        EXPECT_TRUE(access.read);
        EXPECT_EQ(access.bytes, 4u);
        EXPECT_EQ(access.attributes.flags, qfx::attr::PRIVILEGED);
        EXPECT_EQ(access.attributes.masterId, 7u);
    }
    EXPECT_EQ(reg("R13"), 0x20001000u);
    EXPECT_EQ(reg("R15"), 0x10000400u);
    EXPECT_EQ(reg("PC_MEMSPACE"), reg("R15"));
    EXPECT_EQ(reg("R14"), 0xFFFFFFFFu);
    EXPECT_EQ(reg("STATE"), 1u);
    EXPECT_EQ(reg("VTOR"), kTable);
    // Each output driven once, with 1, by the boot.
    for (SignalRecorder* output : {&lockup, &sleeping, &sysresetreq})
        EXPECT_EQ(output->values, std::vector<SignalState>{SignalState::Released});
    // An idle running core still counts its cycles from simulated time.
    EXPECT_EQ(cyclesAt10, 10 * kCyclesPerMicrosecond);
    EXPECT_EQ(core.cyclesRun(), 40 * kCyclesPerMicrosecond);
    EXPECT_EQ(ticks.connector.getRunState(), 1u);
}

// The core asks the scheduler whether a stop is pending before each piece
// it writes: a shutdown under way ends the load before its first write.
// The shutdown signal is never lowered in its process, where it would stop
// every later load: the case runs in a child process.
TEST_F(CoreRun, AShutdownUnderWayEndsALoad) {
    zrk_test::inChildProcess([&] {
        const std::string path =
            core_test::writeFile(core_test::elfImage({}, {{0, 0x10002000, {1, 2}, 0x2000}}));
        start();
        velk::ElfLoadResult result;
        atStart([&] {
            opal::r0main::raiseShutdownSignal();
            result = core.loadImage(path);
        });
        zrk_test::runFor(sc_time(1, SC_US));
        ::unlink(path.c_str());
        EXPECT_EQ(result.error, velk::ElfLoadError::stopped);
        EXPECT_EQ(result.reason, "stopped at 0x10002000");
        for (const auto& access : memory.accesses) EXPECT_TRUE(access.read) << std::hex << access.address;
    });
}

TEST_F(CoreRun, InitsvtorTakesEffectAtAWarmResetAndIsForgottenByAPowerOnReset) {
    placeTable(0x20000000, 0x20002000, 0x20000100);
    start();
    std::vector<uint64_t> pcs;
    atStart([&] {
        sc_core::wait(sc_time(1, SC_US));
        initsvtor.connector.setValue(0x20000000);
        pcs.push_back(reg("R15"));  // not before the next reset
        pulse(sysreset);
        sc_core::wait(sc_time(1, SC_US));
        pcs.push_back(reg("R15"));
        pulse(poreset);
        sc_core::wait(sc_time(1, SC_US));
        pcs.push_back(reg("R15"));
    });
    zrk_test::runFor(sc_time(5, SC_US));
    EXPECT_EQ(pcs, (std::vector<uint64_t>{0x10000400, 0x20000100, 0x10000400}));
    EXPECT_EQ(fetchedAddresses(),
              (std::vector<uint64_t>{kTable, kTable + 4, 0x20000000, 0x20000004, kTable, kTable + 4}));
    EXPECT_EQ(lockup.values.size(), 3u);
}

TEST_F(CoreRun, CpuwaitHoldsTheCoreBeforeTheFetchAndItsReleaseStartsIt) {
    cpuwait.connector.setValue(SignalState::Asserted);
    start();
    size_t accessesWhileHeld = 1;
    uint64_t stateWhileHeld = 9, cyclesWhileHeld = 1;
    atStart([&] {
        sc_core::wait(sc_time(40, SC_US));
        accessesWhileHeld = memory.accesses.size();
        stateWhileHeld = reg("STATE");
        cyclesWhileHeld = ticks.connector.getValue();
        cpuwait.connector.setValue(SignalState::Released);
        sc_core::wait(sc_time(20, SC_US));
        // Held again and released: it goes on without a second boot.
        cpuwait.connector.setValue(SignalState::Asserted);
        sc_core::wait(sc_time(20, SC_US));
        cpuwait.connector.setValue(SignalState::Released);
    });
    zrk_test::runFor(sc_time(100, SC_US));
    EXPECT_EQ(accessesWhileHeld, 0u);
    EXPECT_EQ(stateWhileHeld, 0u);
    EXPECT_EQ(cyclesWhileHeld, 0u);
    EXPECT_EQ(memory.accesses.size(), 2u);
    EXPECT_EQ(reg("STATE"), 1u);
    EXPECT_EQ(core.cyclesRun(), 40 * kCyclesPerMicrosecond);
    EXPECT_EQ(lockup.values.size(), 1u);
}

TEST_F(CoreRun, AFailingFetchLocksTheCoreUpUntilTheNextReset) {
    memory.failing.insert(kTable + 4);
    start();
    uint64_t stateAfterFailure = 9, pcAfterFailure = 9;
    atStart([&] {
        sc_core::wait(sc_time(1, SC_US));
        stateAfterFailure = reg("STATE");
        pcAfterFailure = reg("R15");
        memory.failing.clear();
        pulse(sysreset);
    });
    zrk_test::runFor(sc_time(5, SC_US));
    EXPECT_EQ(stateAfterFailure, 2u);
    EXPECT_EQ(pcAfterFailure, 0u);
    EXPECT_EQ(parent.messages, (std::vector<std::pair<std::string, int>>{
                                   {"top.cpu0: lockup: vector fetch at 0x10000004 failed (ABORT)", 0}}));
    EXPECT_EQ(lockup.values, (std::vector<SignalState>{SignalState::Released, SignalState::Asserted,
                                                       SignalState::Released}));
    EXPECT_EQ(reg("STATE"), 1u);
    EXPECT_EQ(reg("R15"), 0x10000400u);
}

TEST_F(CoreRun, AhbsAbortsAndCountsEveryAccess) {
    qfx::qfxbusmaster_t bus;
    bus.initialise(0, "test", nullptr, nullptr);
    bus.connectTo(core.findPort("ahbs"));
    qfx::TransactionAttributes attributes;
    uint8_t data = 0;
    qfx::AccessDescriptor descriptor;
    descriptor.size = 0;  // single bytes: 0x20FFFFFF is no aligned word
    descriptor.data = &data;
    // Counted, no access's answer stands for another's.
    qfx::AddressRange alike;
    descriptor.abortsAlike = &alike;
    // The second access to the same page comes back too.
    for (uint64_t address : {0x10800000u, 0x10800004u, 0x20FFFFFFu}) {
        qfx::RequestContext context;
        EXPECT_EQ(bus.read(&attributes, &context, address, descriptor), qfx::Tx_Result::ABORT);
    }
    qfx::RequestContext context;
    EXPECT_EQ(bus.write(&attributes, &context, 0x30000000, descriptor), qfx::Tx_Result::ABORT);
    EXPECT_TRUE(alike.empty());
    EXPECT_EQ(core.readDebugRegister(0x303), 4u);           // AHBS_ACCESSES
    EXPECT_EQ(core.readDebugRegister(0x304), 0x30000000u);  // AHBS_LAST_ADDRESS
}

}  // namespace
