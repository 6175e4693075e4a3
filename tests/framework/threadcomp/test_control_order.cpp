// The order in which a component of the generated layout and its children run
// their own parts of the control behaviours that reach the whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/core/basic_component_factory.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/threadcomp/generated_component.h"

namespace {

using Log = std::vector<std::string>;

// What the recorders of one test write to.
Log recorded;

const loom::GeneratedTypeInfo kRecorderType = {"Recorder", "Test", "Records its own control calls."};
const loom::GeneratedTypeRow kRecorderRow = {&kRecorderType, nullptr, 0, nullptr, 0, nullptr};

// Logs "<behaviour> <name>" whenever its own part of "init" or "terminate" runs.
class Recorder : public loom::GeneratedComponent {
public:
    explicit Recorder(const std::string& qualifiedName)
        : GeneratedComponent(qualifiedName.c_str(), nullptr, loom::Params(), kRecorderRow) {}
    using GeneratedComponent::createChild;

protected:
    void onInit() override { recorded.push_back("init " + getName()); }
    void onTerminate() override { recorded.push_back("terminate " + getName()); }
};

class RecorderFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return new Recorder(name);
    }
};

loom::ComponentFactory* makeRecorderFactory() {
    return new RecorderFactory;
}

const loom::GeneratedChildRow kChildren[] = {
    {"first", &makeRecorderFactory, nullptr, nullptr, 0},
    {"second", &makeRecorderFactory, nullptr, nullptr, 0},
};

TEST(GeneratedLayout, InitRunsBeforeTheChildrenAndTerminateAfterThem) {
    recorded.clear();
    Recorder parent("top:parent");
    for (const loom::GeneratedChildRow& child : kChildren) parent.createChild(child);
    loom::LOOMControlProtocol control;
    control.connectTo(parent.findPort("$control"));

    control.connector.init();
    control.connector.terminate();
    EXPECT_EQ(recorded, (Log{"init parent", "init first", "init second", "terminate first",
                             "terminate second", "terminate parent"}));
}

}  // namespace
