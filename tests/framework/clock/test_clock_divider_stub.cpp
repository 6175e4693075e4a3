// Where a clock divider lists its trace sources: the trace-only debug
// interface when the program makes them, else a registry of its own.
#include <gtest/gtest.h>

#include "debug/qedi/qedi_trace_stub.h"
#include "framework/clock/clock_divider.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source_base.h"
#include "tests/support/fake_scheduler.h"

namespace {

using loom::ClockDivider;
using zrk_test::FakeScheduler;

// Builds a divider with and without a trace stub maker installed and checks where its sources end
// up and under which full name. The fixture puts the divider under a parent, so the stub can be
// found through the parent's interface map and retired through the parent's terminate fan-out. The
// last test builds a divider alone and relies on no maker being left installed.
std::string fullNameOfRate(loom::ComponentTrace& trace) {
    return static_cast<loom::EventSourceBase*>(trace.getTraceSourceByName("rate"))->getTraceFullName();
}

struct DividerWithStub : ::testing::Test {
    DividerWithStub() {
        // The maker has to be in place before the divider is constructed, because a divider has
        // its registry as soon as it exists.
        glr::installTraceStubMaker();
        divider = new ClockDivider("top:div", FakeScheduler::context(), 1, 1);
        top.addChildComponent(divider);
    }
    // The maker is set through a free function and outlives the fixture unless cleared, which
    // would give later dividers a stub too.
    ~DividerWithStub() override { glr::setTraceStubMaker(nullptr); }

    FakeScheduler scheduler;
    loom::Component top{"top", FakeScheduler::context()};
    // Owned by top.
    ClockDivider* divider = nullptr;
};

TEST_F(DividerWithStub, StubAppearsUnderTheHierarchicalNameWithBothSources) {
    loom::InterfaceMap map;
    top.populateQEDIMap(map, "");
    ASSERT_EQ(map.size(), 1u);
    auto* stub = dynamic_cast<glr::QEDITraceStub*>(map.at("top.div"));
    ASSERT_NE(stub, nullptr);
    // The cast makes both sides pointers to the same base, so the comparison is about the same
    // object.
    EXPECT_EQ(&stub->owner(), static_cast<loom::Component*>(divider));

    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(stub->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "ClockDivider");
    EXPECT_STREQ(features.featureVersion, "11.22.38");

    loom::ComponentTrace& trace = stub->componentTrace();
    EXPECT_EQ(divider->traceRegistry(), &trace);
    ASSERT_EQ(trace.getNumberOfTraceSources(), 2u);
    EXPECT_STREQ(trace.getTraceSource(0)->getName(), "frequency");
    EXPECT_EQ(fullNameOfRate(trace), "top.div.rate");
}

TEST_F(DividerWithStub, SecondTerminateRemovesTheRetiredStub) {
    top.fanOutPort().connector.terminate();
    // The first terminate retires the stub but leaves it listed; it takes the second to empty the
    // list.
    EXPECT_EQ(divider->debugInterfaces().size(), 1u);
    top.fanOutPort().connector.terminate();
    EXPECT_TRUE(divider->debugInterfaces().empty());
}

TEST(ClockDividerWithoutStub, ListsItsSourcesInAPlainRegistry) {
    FakeScheduler scheduler;
    ClockDivider divider("top:div", FakeScheduler::context(), 1, 1);
    EXPECT_TRUE(divider.debugInterfaces().empty());
    loom::ComponentTrace* trace = divider.traceRegistry();
    EXPECT_STREQ(trace->getTargetName(), "ClockDivider");
    EXPECT_STREQ(trace->getTargetVersion(), "11.22.38");
    // Without a stub the full name has no hierarchical path, so a placeholder built from the
    // target name stands in for "top.div".
    EXPECT_EQ(fullNameOfRate(*trace), "<UNKNOWN ClockDivider>.rate");
}

}  // namespace
