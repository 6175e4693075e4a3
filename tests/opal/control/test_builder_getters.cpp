// The builder offers each instance-control add-on once, attached to its
// instance; semihosting comes with its sources in the builder's event add-on.
#include <gtest/gtest.h>

#include "opal/builder/opal_instance_builder.h"
#include "tests/opal/control/control_test_support.h"

namespace {

using namespace opal_control_test;

TEST(BuilderGetters, EachAddOnIsCreatedOnceAndAttached) {
    AddonFixture f;
    OpalInstanceBuilder& builder = getBuilder(f.target);
    EXPECT_FALSE(f.target.functionDecoder.hasFunction("step_setup"));
    EXPECT_EQ(builder.getInstanceStep(), builder.getInstanceStep());
    EXPECT_EQ(builder.getInstancePerInstanceExecution(), builder.getInstancePerInstanceExecution());
    EXPECT_EQ(builder.getInstanceDebuggableState(), builder.getInstanceDebuggableState());
    EXPECT_EQ(builder.getInstanceCheckpoint(), builder.getInstanceCheckpoint());
    EXPECT_EQ(builder.getInstanceSemihosting(), builder.getInstanceSemihosting());
    for (const char* function :
         {"step_syncStep", "perInstanceExecution_setState", "debuggableState_getAcknowledge",
          "checkpoint_restore", "semihosting_provideInputData"})
        EXPECT_TRUE(f.target.functionDecoder.hasFunction(function)) << function;
    EXPECT_TRUE(builder.getInstanceEvent()->hasEventSource("OPAL_SEMIHOSTING_OUTPUT"));
    // The semihosting add-on goes before the event add-on that owns its
    // streams.
    builder.getInstanceSemihosting()->enableCallExtension();
    EXPECT_EQ(f.call("eventStream_create",
                     "{evSrcId:4,syncEc:true,ecInstId:" + std::to_string(f.client.getInstId()) + "}")
                  .text,
              "0");
}

}  // namespace
