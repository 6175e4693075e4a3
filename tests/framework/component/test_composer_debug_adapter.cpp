// A generated component's requests to its debug adapter, with the
// debug-interface base as the adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_test_support.h"
#include "debug/qedi/qedi_base.h"
#include "tests/debug/qedi/fake_debugger_callback.h"

namespace component_test {
namespace {

// The last expectation carries the weight: "quorix.SQEDI2" has to lead to an object other than the
// adapter's own QEDI base, so a getQEDI2 that simply handed back its adapter would pass the null
// check and still fail here.
TEST(ComposerDebugAdapter, GetQEDI2AnswersTheRestrictedInterface) {
    GenComponent gen("gen", nullptr);
    loom::QEDIBase adapter("gen", nullptr);
    gen.setDebugInterface(&adapter);
    quorix::QEDI* restricted = gen.getQEDI2();
    ASSERT_NE(restricted, nullptr);
    EXPECT_EQ(restricted, adapter.findInterface("quorix.SQEDI2", 0, nullptr));
    EXPECT_NE(restricted, static_cast<quorix::QEDI*>(&adapter));
}

TEST(ComposerDebugAdapter, EveryExecutionModeReachesTheDebugger) {
    GenComponent gen("gen", nullptr);
    gen.notifyExecutionMode(1);  // no adapter: nothing to tell

    qedi_test::FakeDebuggerCallback debugger;
    loom::QEDIBase adapter("gen", nullptr);
    ASSERT_EQ(adapter.QEDIXfaceAddCallback(&debugger, qedi_test::flagsWith({quorix::kFlagModeChange}).data()),
              quorix::QEDI_RET_OK);
    gen.setDebugInterface(&adapter);
    // The repeated 1 shows that a mode equal to the previous one is still passed on, and 5 that
    // the value arrives unchanged: four calls give four lines, in call order.
    for (uint32_t mode : {1u, 1u, 0u, 5u}) gen.notifyExecutionMode(mode);
    EXPECT_EQ(debugger.lines(), (std::vector<std::string>{"modeChange(1,0)", "modeChange(1,0)",
                                                          "modeChange(0,0)", "modeChange(5,0)"}));
}

}  // namespace
}  // namespace component_test
