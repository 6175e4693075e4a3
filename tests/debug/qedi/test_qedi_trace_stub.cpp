// The trace-only debug interface: what it answers and how it registers with
// its owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debug/qedi/qedi_trace_stub.h"
#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"

namespace {

// An owner that counts how often its "populateQEDIMap" runs, and may bind it
// itself before the stub is made.
class CountingOwner : public loom::Component {
public:
    CountingOwner(const std::string& name, bool bindsPopulate) : loom::Component(name, nullptr) {
        if (bindsPopulate)
            loom::bindBehaviour<&loom::Component::populateQEDIMap>(controlPort().connector.populateQEDIMap,
                                                                   this);
    }
    void populateQEDIMap(loom::InterfaceMap& map, const std::string& prefix) override {
        // The base class still fills the map afterwards, so counting does not change what a caller
        // collects.
        ++populateCalls;
        loom::Component::populateQEDIMap(map, prefix);
    }
    int populateCalls = 0;
};

// The map a parent collects through the owner's "$control".
loom::InterfaceMap collect(loom::Component& owner, const std::string& prefix) {
    // The local protocol plays the parent's side. Its call travels through the "$control" port to
    // whatever is bound there, not directly to a method of the owner, so it also tests the
    // binding.
    loom::LOOMControlProtocol parent;
    parent.connectTo(owner.findPort("$control"));
    loom::InterfaceMap map;
    parent.connector.populateQEDIMap(map, prefix);
    return map;
}

TEST(QEDITraceStub, ListsItselfInTheOwnersMapUntilDestroyed) {
    // If the owner has not bound "populateQEDIMap", the stub has to see to it; if it has, the stub
    // must not bind it again. One collection must run the owner's method exactly once in both
    // cases.
    for (bool ownerBindsPopulate : {false, true}) {
        SCOPED_TRACE(ownerBindsPopulate);
        CountingOwner owner("top:uart", ownerBindsPopulate);
        auto stub = std::make_unique<glr::QEDITraceStub>("top.uart", nullptr, owner, "UART", "1.2");
        quorix::QEDI* debugInterface = stub.get();

        // The key is the caller's prefix "top." followed by "uart", the last part of the owner's
        // name "top:uart".
        EXPECT_EQ(collect(owner, "top."), (loom::InterfaceMap{{"top.uart", debugInterface}}));
        EXPECT_EQ(owner.populateCalls, 1);
        EXPECT_EQ(&stub->owner(), &owner);

        // Destroying the stub must take it off the owner's list. The collection afterwards still
        // passes through the binding, so the binding has to keep working without the stub.
        stub.reset();
        EXPECT_TRUE(owner.debugInterfaces().empty());
        EXPECT_TRUE(collect(owner, "top.").empty());
    }
}

TEST(QEDITraceStub, AnswersItsTypeAndTraceRegistry) {
    loom::Component owner("top:bus", nullptr);
    const std::string longVersion(1500, 'v');
    glr::QEDITraceStub stub("top.bus", nullptr, owner, "QFXBusMapper", longVersion.c_str());

    EXPECT_EQ(stub.getInstanceName(), "top.bus");
    EXPECT_EQ(stub.findInterface("quorix.QEDI2", 0, nullptr), static_cast<quorix::QEDI*>(&stub));
    EXPECT_EQ(stub.findInterface("loom.ComponentTrace", 0, nullptr), &stub.traceRegistry());
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(stub.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "QFXBusMapper");
    // The listing cuts the 1500-character version to 1023 characters, and the comparison relies on
    // a terminating zero behind them.
    EXPECT_EQ(std::string(features.featureVersion), longVersion.substr(0, 1023));
}

// A context whose system component publishes "qediExec", answering
// "getProxyingOK" with true.
class SystemContext : public loom::SimulationEngine {
public:
    SystemContext() {
        loom::bindBehaviour<&SystemContext::proxyingOK>(qediExec.connector.getProxyingOK, this);
        system.publishSlavePort("qediExec", &qediExec);
        system.publishSlavePort("simExec", &simExec);
    }
    loom::ComponentBase* getSystemComponent() override { return &system; }
    quorix::CAInterface* getGlobalInterface() override { return nullptr; }
    bool proxyingOK() { return true; }

    // The system component is declared before the two protocols it publishes. Members are
    // destroyed in reverse order, so it is the last of the three to go.
    loom::Component system{"system", nullptr};
    loom::QEDIExecutionControlProtocolLoomComposer qediExec;
    loom::SimExecutionControlProtocolLoomComposer simExec;
};

TEST(QEDITraceStub, InstalledMakerBuildsStubsForFrameworkCode) {
    SystemContext context;
    loom::Component owner("top:div", &context);
    // Before a maker is installed the call returns null, so framework code must be ready to get no
    // stub. This check needs a process in which no maker is set yet.
    EXPECT_EQ(glr::makeTraceStub("top.div", &context, owner, "ClockDivider", "1"), nullptr);

    glr::installTraceStubMaker();
    std::unique_ptr<glr::TraceStubHandle> handle =
        glr::makeTraceStub("top.div", &context, owner, "ClockDivider", "1");
    auto* stub = dynamic_cast<glr::QEDITraceStub*>(handle.get());
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->getInstanceName(), "top.div");
    // The true comes from SystemContext::proxyingOK, which the stub reaches through the "qediExec"
    // port of the context's system component.
    EXPECT_TRUE(stub->isProxyingOK());
    EXPECT_EQ(owner.debugInterfaces().at("div"), static_cast<quorix::QEDI*>(stub));
    EXPECT_EQ(&handle->traceRegistry(), &stub->componentTrace());

    handle.reset();
    EXPECT_TRUE(owner.debugInterfaces().empty());
    // The installed maker outlasts the test unless it is taken out, and the null check at the
    // start would then fail on a repeated run.
    glr::setTraceStubMaker(nullptr);
}

}  // namespace
