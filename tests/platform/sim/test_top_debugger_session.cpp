// A scripted debugger session against the platform's tree, as the program
// builds it, through the top's debug interface: features, registers,
// parameters, the tree's memory and cpu0's Secure view of the board, a
// refused breakpoint, then stop, a step of 100 cycles, run and reset, each
// coming back as a mode change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/generated/child_debug_interface.h"
#include "platform/top/top_factory.h"
#include "rvx/framework/rvx_cycle_step.h"
#include "tests/framework/threadcomp/sim/debugger_session.h"
#include "tests/platform/debug_registers.h"

namespace {

constexpr const char* kTop = "ZRK_TQB2_Tessel_Z44_UVO";

using TopDebuggerSession = sim_test::DebuggerSession;

std::string lastError(quorix::QEDI& target) {
    char text[1024] = {};
    uint32_t length = 0;
    EXPECT_EQ(target.QEDIGetErrorMessage(sizeof(text), &length, text), quorix::QEDI_RET_OK);
    return text;
}

TEST_F(TopDebuggerSession, AScriptedSequenceOfRequestsIsAnswered) {
    const uint64_t kStepTicks = 100 * static_cast<uint64_t>(1e12 / rvx::kProcessorClockHz);
    sim_test::ModeDebugger debugger;
    simulate(kTop, new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory(), [&] {
        quorix::QEDI* top = adapterAt(kTop);
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->QEDIXfaceAddCallback(&debugger.callback,
                                            qedi_test::flagsWith({quorix::kFlagModeChange}).data()),
                  quorix::QEDI_RET_OK);

        // Features.
        quorix::QEDITargetFeatures_t features;
        ASSERT_EQ(top->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
        EXPECT_STREQ(features.featureName, kTop);
        EXPECT_STREQ(features.featureVersion, "1.0");
        char answer[16] = {};
        EXPECT_EQ(top->QEDIXfaceBypass(12, "GetFeatures", sizeof(answer), answer), quorix::QEDI_RET_OK);
        EXPECT_STREQ(answer, "::VESPERKIT:");

        // Registers: "ETFR" reads as empty text.
        EXPECT_EQ(sim_test::groupNames(*top).front(), "ExtendedTargetFeatureRegisterGroup");
        quorix::QEDIRegisterValue_t etfr;
        etfr.registerId = features.extendedTargetFeatureRegisterId;
        std::memset(etfr.bytes, 'x', sizeof(etfr.bytes));
        uint32_t done = 0;
        EXPECT_EQ(top->QEDIRegisterRead(1, &etfr, &done, 0), quorix::QEDI_RET_OK);
        EXPECT_EQ(etfr.bytes[0], 0);

        // Parameters: NSC_CFG_0 written and read back.
        quorix::QEDIParameterValue_t nsc;
        nsc.parameterId = 0x10000000;
        nsc.dataType = quorix::QEDI_PARAM_BOOL;
        nsc.intValue = 1;
        quorix::QEDIFactoryErrorMessage_t error;
        EXPECT_EQ(top->QEDISetParameters(1, &nsc, &error), quorix::QEDI_RET_OK);
        nsc.intValue = 0;
        EXPECT_EQ(top->QEDIGetParameterValues(1, &done, &nsc), quorix::QEDI_RET_OK);
        EXPECT_EQ(nsc.intValue, 1);

        // Memory: the tree's memory spaces, cpu0's Secure view first, are
        // offered and read; a program breakpoint is refused.
        quorix::QEDIMemorySpaceInfo_t space;
        uint32_t spaces = 0;
        EXPECT_EQ(top->QEDIGetMemorySpaces(0, 1, &spaces, &space), quorix::QEDI_RET_OK);
        ASSERT_EQ(spaces, 1u);
        EXPECT_STREQ(space.name, "cpu0.Secure");
        quorix::QEDIAddress_t address;
        address.memorySpaceId = space.memorySpaceId;
        uint8_t bytes[4] = {};
        done = 0;
        EXPECT_EQ(top->QEDIMemRead(&address, 4, 1, bytes, &done, 0), quorix::QEDI_RET_OK);
        EXPECT_EQ(done, 4u);
        // cpu0's Secure view reaches the board's memory through the board's bus.
        quorix::QEDI* cpu0 = ZRK_TQB2_Tessel_Z44_UVO_NMS::obtainQEDIOfSubinstance(
            std::string(kTop) + ".cpu0", module->debug_map().interfaces());
        ASSERT_NE(cpu0, nullptr);
        quorix::QEDIAddress_t secure;
        secure.address = 0x10000010;
        const uint8_t image[4] = {0x11, 0x22, 0x33, 0x44};
        EXPECT_EQ(cpu0->QEDIMemWrite(&secure, 4, 1, image, &done, 0), quorix::QEDI_RET_OK);
        uint8_t back[4] = {};
        EXPECT_EQ(cpu0->QEDIMemRead(&secure, 4, 1, back, &done, 0), quorix::QEDI_RET_OK);
        EXPECT_EQ(std::memcmp(back, image, sizeof back), 0);

        quorix::QEDIBptRequest_t request;
        request.type = quorix::QEDI_BPT_PROGRAM;
        uint32_t breakpoint = 0;
        EXPECT_EQ(top->QEDIBptSet(&request, &breakpoint), quorix::QEDI_RET_BAD_VALUE);
        EXPECT_EQ(
            lastError(*top),
            "Error in QEDI: QEDIBptSet(): Breakpoints of type 'QEDI_BPT_PROGRAM' are not supported in this "
            "model.");
        EXPECT_NE(top->QEDIBptClear(breakpoint), quorix::QEDI_RET_OK);

        // Stop, a step of 100 cycles, run, stop, reset, run.
        EXPECT_EQ(top->QEDIExecHalt(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(1));
        EXPECT_EQ(top->QEDIExecSingleStep(100, true, false), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(3));
        EXPECT_EQ(debugger.ticksAt(2) - debugger.ticksAt(1), kStepTicks);
        EXPECT_EQ(top->QEDIExecRun(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(4));
        EXPECT_EQ(top->QEDIExecHalt(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(5));
        // cpu0 booted from its vector table at 0x10000000 in the board's memory.
        EXPECT_EQ(platform_test::registerNamed(*cpu0, "STATE"), 1u);
        EXPECT_EQ(platform_test::registerNamed(*cpu0, "VTOR"), 0x10000000u);
        EXPECT_EQ(top->QEDIExecResetTarget(0), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(6));
        EXPECT_EQ(top->QEDIExecRun(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(7));
    });
    std::vector<std::string> heard = debugger.lines();
    heard.resize(7);
    EXPECT_EQ(heard, (std::vector<std::string>{"modeChange(0,0)", "modeChange(1,0)", "modeChange(0,0)",
                                               "modeChange(1,0)", "modeChange(0,0)", "modeChange(5,0)",
                                               "modeChange(1,0)"}));
}

}  // namespace
