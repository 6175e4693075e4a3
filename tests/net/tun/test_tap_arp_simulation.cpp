// The controller and the host bridge with a TAP device, in a simulation in
// a child process inside a fresh network namespace: the guest asks for the
// kernel side's address and the kernel's answer lands in packet memory.
// Skipped without the rights.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/bridge/host_bridge_component.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_factory.h"
#include "tests/net/guest_driver.h"
#include "tests/net/tun/tap_namespace.h"
#include "tests/support/sc_harness.h"
#include "tests/support/process_clock.h"

namespace tap_test {
namespace {

using net_test::Frame;

// Who has 192.0.2.1? Tell 192.0.2.2 at 02:00:00:00:00:02.
const Frame kArpRequest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2,   0, 0, 0, 0, 2, 0x08, 0x06,  // Ethernet
                           0,    1,    0x08, 0,    6,    4,    0,   1,                          // request
                           2,    0,    0,    0,    0,    2,    192, 0, 2, 2,                    // sender
                           0,    0,    0,    0,    0,    0,    192, 0, 2, 1,                    // target
                           0,    0,    0,    0,    0,    0,    0,   0, 0, 0, 0, 0, 0,    0,    0, 0, 0, 0};

bool isArpReply(const Frame& f) {
    // The size test comes first because the later ones index up to byte 41: 14 Ethernet bytes and
    // 28 of ARP make 42. Byte 21 is the low byte of the operation, 2 for a reply, which sets it
    // apart from a request. The addresses are matched by their first and last octets, sender
    // 192...1 and target 192...2.
    return f.size() >= 42 && f[12] == 0x08 && f[13] == 0x06 && f[21] == 2 && f[28] == 192 && f[31] == 1 &&
           f[38] == 192 && f[41] == 2;
}

std::string answerTheGuest() {
    zrk_test::ComponentTree tree;
    auto& smsc = static_cast<SMSC&>(tree.instantiate(
        makeSMSCFactory(), "top:smsc_91c111", {{"enabled", "true"}, {"mac_address", "02:00:00:00:00:02"}}));
    auto& bridge = tree.add(std::make_unique<HostBridgeComponent>(
        "top:hostbridge", zrk_test::simulationEngine(), loom::Params{{"interfaceName", "zrktap0"}}));
    smsc.findPort("eth")->connectTo(bridge.findPort("eth"));
    smsc.findPort("state")->connectTo(bridge.findPort("state"));
    // The backend is tested right after this call, and the address can be set only then: a fresh
    // namespace holds no zrktap0 until the bridge has made it.
    bridge.configure({});
    if (bridge.backend() == nullptr) return "the TAP device did not open";
    // The address is the one kArpRequest asks for, so the kernel itself is the party that replies.
    if (!bringUp("zrktap0", "192.0.2.1")) return "cannot configure the interface";
    net_test::BusWindow bus(smsc.findPort("qfxbus"));
    net_test::GuestDriver driver(bus);
    tree.start();

    bool answered = false;
    zrk_test::atStart([&] {
        driver.start();
        driver.send(kArpRequest);
        zrk_test::ProcessClock clock;
        while (!answered && clock.seconds() < 5) {
            // Simulated time lets the models move, while the real sleep below gives the kernel
            // time to answer, which simulated time alone would not.
            sc_core::wait(10, sc_core::SC_US);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            while (auto received = driver.receive()) answered = answered || isArpReply(received->frame);
        }
    });
    // One simulated second caps the loop at 100000 waits of 10 microseconds, besides its own limit
    // on the process clock.
    zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_SEC));
    return answered ? "" : "no ARP reply reached packet memory";
}

TEST(TapSimulation, TheKernelAnswersTheGuestsArpRequest) {
    const ChildOutcome outcome = runInFreshNamespace(answerTheGuest);
    // GTEST_SKIP returns from the test, so a skipped outcome never meets the expectation below.
    if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
    EXPECT_EQ(outcome.kind, ChildOutcome::kPassed) << outcome.text;
}

}  // namespace
}  // namespace tap_test
