// A generated component's requests to its debug adapter, with the
// debug-interface base as the adapter.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "component_test_support.h"
#include "debug/qedi/qedi_base.h"

namespace component_test {
namespace {

// Records the mode changes it is told of.
class ModeRecordingAdapter : public loom::QEDIBase {
public:
    ModeRecordingAdapter() : loom::QEDIBase("gen", nullptr) {}
    void callbackModeChange(uint32_t mode, uint32_t breakpointId) override {
        modes.emplace_back(mode, breakpointId);
    }
    std::vector<std::pair<uint32_t, uint32_t>> modes;
};

TEST(ComposerDebugAdapter, GetQEDI2AnswersTheRestrictedInterface) {
    GenComponent gen("gen", nullptr);
    loom::QEDIBase adapter("gen", nullptr);
    gen.setDebugInterface(&adapter);
    quorix::QEDI* restricted = gen.getQEDI2();
    ASSERT_NE(restricted, nullptr);
    EXPECT_EQ(restricted, adapter.findInterface("quorix.SQEDI2", 0, nullptr));
    EXPECT_NE(restricted, static_cast<quorix::QEDI*>(&adapter));
}

TEST(ComposerDebugAdapter, EveryExecutionModeReachesTheAdapter) {
    GenComponent gen("gen", nullptr);
    gen.notifyExecutionMode(1);  // no adapter: nothing to tell

    ModeRecordingAdapter adapter;
    gen.setDebugInterface(&adapter);
    for (uint32_t mode : {1u, 1u, 0u, 5u}) gen.notifyExecutionMode(mode);
    EXPECT_EQ(adapter.modes, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 0}, {0, 0}, {5, 0}}));
}

}  // namespace
}  // namespace component_test
