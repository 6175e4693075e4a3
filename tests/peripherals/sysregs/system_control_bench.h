// The system control block from its factory with every output probed, every
// input driven by the script, and the rig's memory slave standing in for
// the power dependency control matrix on "pdcm_qfxbus_m". `initsvtor[1]`
// stays unconnected.
#pragma once

#include <string>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "sysregs_bench.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/value_probe.h"

namespace sysregs_test {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Register offsets of the block.
enum SystemControlOffset : uint64_t {
    // These offsets go straight into access() as bus addresses, so the value of an enumerator is
    // the address the script drives.
    SECDBGSTAT = 0x000,
    SECDBGSET = 0x004,
    SECDBGCLR = 0x008,
    RESET_SYNDROME = 0x100,
    RESET_MASK = 0x104,
    SWRESET = 0x108,
    GRETREG = 0x10C,
    INITSVRTOR0 = 0x110,
    INITSVRTOR1 = 0x114,
    CPUWAIT = 0x118,
    BUSWAIT = 0x11C,
    WICCTRL = 0x120,
};

// The inputs in the order of their request numbers 1 to 8.
enum ResetInput {
    // The value of an enumerator indexes request[] and the name table in the constructor, so the
    // three orders must stay alike. The request number is the value plus one and is also the
    // syndrome bit: NONSECURE_WATCHDOG is 0 and sets bit 1, EXTERNAL_WARM is 7 and sets bit 8.
    NONSECURE_WATCHDOG,
    SECURE_WATCHDOG,
    SLOW_CLOCK_WATCHDOG,
    SYSTEM_RESET_CPU0,
    SYSTEM_RESET_CPU1,
    LOCKUP_CPU0,
    LOCKUP_CPU1,
    EXTERNAL_WARM,
};

struct SystemControlBench : RegisterBlockBench {
    explicit SystemControlBench(const loom::Params& params)
        : RegisterBlockBench(nms::create_TarnSS_SystemControl_factory(), params) {
        // Index i ties debugOut[i] and debugIn[i] to one enable and to its register bits: 2i for
        // the value or input, 2i + 1 for the select. Enable 3 thus has bits 6 and 7.
        const char* debugEnables[] = {"dbgen", "niden", "spiden", "spniden"};
        for (int i = 0; i < 4; ++i) {
            dut.port(std::string(debugEnables[i]) + "_out")->connectTo(&debugOut[i].port());
            debugIn[i] = std::make_unique<periph_rig::InputDriver<nms::Signal_45>>(
                dut.port(std::string(debugEnables[i]) + "_in"));
        }
        for (int p = 0; p < 2; ++p) {
            dut.port("cpuwait_out[" + std::to_string(p) + "]")->connectTo(&cpuwait[p].port());
            dut.port("wicenable_out[" + std::to_string(p) + "]")->connectTo(&wicenable[p].port());
        }
        // Element 0 alone gets a probe, which lets the tests compare a write to a connected
        // address output with one to an unconnected output.
        dut.port("initsvtor[0]")->connectTo(&initsvtor0.port());
        dut.port("po_reset")->connectTo(&poReset.port());
        dut.port("warm_reset")->connectTo(&warmReset.port());
        const char* requests[] = {"nonsecure_watchdog_reset_request",  "secure_watchdog_reset_request",
                                  "slow_clock_watchdog_reset_request", "system_reset_cpu0_reset_request",
                                  "system_reset_cpu1_reset_request",   "lockup_cpu0_reset_request",
                                  "lockup_cpu1_reset_request",         "external_warm_reset_request"};
        for (int n = 0; n < 8; ++n)
            request[n] = std::make_unique<periph_rig::InputDriver<nms::Signal_45>>(dut.port(requests[n]));
        dut.port("pdcm_qfxbus_m")->connectTo(matrix.busPort());
        // Start comes last because its power-on reset already drives outputs; a probe connected
        // later would miss those changes, and the tests count them.
        start();
    }

    // The level stays asserted until releaseRequest() is called for the same input, so requests of
    // several inputs can overlap.
    void assertRequest(ResetInput input) { request[input]->drive(loom::SignalState::Asserted); }
    void releaseRequest(ResetInput input) { request[input]->drive(loom::SignalState::Released); }

    periph_rig::SignalProbe debugOut[4];
    // Held by pointer because a driver takes its port when it is built, and the ports are looked
    // up in the constructor's body.
    std::unique_ptr<periph_rig::InputDriver<nms::Signal_45>> debugIn[4];
    periph_rig::SignalProbe cpuwait[2];
    periph_rig::SignalProbe wicenable[2];
    periph_rig::ValueProbe<nms::Value_45, unsigned int> initsvtor0;
    periph_rig::SignalProbe poReset;
    periph_rig::SignalProbe warmReset;
    std::unique_ptr<periph_rig::InputDriver<nms::Signal_45>> request[8];
    periph_rig::MemorySlave matrix{"top:pdcm", 0x1000};
};

}  // namespace sysregs_test
