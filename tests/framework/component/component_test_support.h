// Shared pieces of the component tests: a simulation engine with a global
// interface registry and the shared fake scheduler, small generated-style and
// hand-written components, and a controller port that records the messages
// reaching the top of a tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/component/component.h"
#include "framework/component/loom_composer_component.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_port.h"
#include "framework/sched/component_registry.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/sched/simulation_engine.h"
#include "runtime/interface_registry.h"
#include "tests/support/fake_scheduler.h"

namespace component_test {

// Runs `body` and answers what it wrote to standard output.
template <class Body>
std::string stdoutOf(Body body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

// A scheduler whose only answer that matters is its tick length.
class MapComponentRegistry : public loom::ComponentRegistry {
public:
    std::map<std::string, quorix::CAInterface*> components;

    quorix::CAInterface* findInterface(const char*, uint32_t, uint32_t*) override { return nullptr; }
    quorix::CAInterface* findComponent(const char* name) override {
        auto it = components.find(name);
        return it == components.end() ? nullptr : it->second;
    }
};

// An engine whose global registry offers the component registry, in which
// "scheduler" is a scheduler of the given tick length.
class TestEngine : public loom::SimulationEngine {
public:
    explicit TestEngine(double tickLength = 1e-12) : scheduler(tickLength) {
        global.registerInterface("loom.ComponentRegistry", 0, &registry);
        registry.components["scheduler"] = &scheduler;
    }

    loom::ComponentBase* getSystemComponent() override { return systemComponent; }
    quorix::CAInterface* getGlobalInterface() override { return &global; }

    zrk_test::FakeScheduler scheduler;
    MapComponentRegistry registry;
    quorix::CAInterfaceRegistry global{"test global"};
    loom::ComponentBase* systemComponent = nullptr;
};

// A generated-style component with a port array "irq" and a slave port.
class GenComponent : public LoomComposerComponent {
public:
    GenComponent(const std::string& qualifiedName, loom::SimulationEngine* engine,
                 const loom::Params& params = {}, const loom::StaticProperty* properties = nullptr)
        : LoomComposerComponent(qualifiedName.c_str(), engine, params, properties) {
        publishSlavePort("clk_in", &clock);
        for (uint32_t i = 0; i < 2; ++i) publishMasterPortIndexed("irq", &irq[i], i);
    }

    loom::Signal clock;
    loom::Signal irq[2];
};

// A hand-written component with one signal port.
class HandComponent : public loom::Component {
public:
    HandComponent(const std::string& qualifiedName, loom::SimulationEngine* engine)
        : loom::Component(qualifiedName, engine) {
        publishSlavePort("reset_in", &reset);
    }

    using loom::Component::errorStream;
    using loom::Component::infoStream;
    using loom::Component::warningStream;

    loom::Signal reset;
};

// Binds as the parent of a tree's top and records the messages reaching it.
class MessageSink {
public:
    void take(const std::string& text, int severity) { messages.emplace_back(text, severity); }

    void attachTo(loom::ComponentBase& top) {
        loom::bindBehaviour<&MessageSink::take>(port.connector.message, this);
        port.connectTo(top.findPort("$control"));
    }

    loom::LOOMControlProtocol port;
    std::vector<std::pair<std::string, int>> messages;
};

}  // namespace component_test
