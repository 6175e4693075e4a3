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

const loom::GeneratedTypeInfo kRecorderType = {"Recorder", "Test", "Records its own control calls."};
const loom::GeneratedTypeRow kRecorderRow = {&kRecorderType, nullptr, 0, nullptr, 0, nullptr};

// Logs "<behaviour> <name>" whenever its own part of "init" or "terminate" runs.
class Recorder : public loom::GeneratedComponent {
public:
    Recorder(const std::string& qualifiedName, Log& log)
        : GeneratedComponent(qualifiedName.c_str(), nullptr, loom::Params(), kRecorderRow), log_(log) {}
    void addChild(const char* name);

protected:
    void onInit() override { log_.push_back("init " + getName()); }
    void onTerminate() override { log_.push_back("terminate " + getName()); }

private:
    Log& log_;
};

class RecorderFactory : public loom::BasicComponentFactory {
public:
    explicit RecorderFactory(Log& log) : log_(log) {}
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return new Recorder(name, log_);
    }

private:
    Log& log_;
};

void Recorder::addChild(const char* name) {
    createChild(new RecorderFactory(log_), name);
}

TEST(GeneratedLayout, InitRunsBeforeTheChildrenAndTerminateAfterThem) {
    Log log;
    Recorder parent("top:parent", log);
    parent.addChild("first");
    parent.addChild("second");
    loom::LOOMControlProtocol control;
    control.connectTo(parent.findPort("$control"));

    control.connector.init();
    control.connector.terminate();
    EXPECT_EQ(log, (Log{"init parent", "init first", "init second", "terminate first", "terminate second",
                        "terminate parent"}));
}

}  // namespace
