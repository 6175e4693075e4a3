/*
 * Takes a component from its factory and drives its life cycle through a "$control" port connected
 * in the constructor. configure() also collects the debug interfaces that debugView() later looks
 * up, so it has to come before any debug view; start() runs the remaining steps in order.
 */
#include "component_under_test.h"

#include <string_view>

#include "debug/adapter/generated_adapter.h"
#include "debug/adapter/generated_adapter_maker.h"
#include "debug/core/debug_adapter_maker.h"
#include "framework/component/loom_composer_component.h"

namespace periph_rig {

namespace {

// The rig's own test types, beside the platform's rows.
constexpr loom::GeneratedAdapterRow kRigAdapterRows[] = {
    {"SmallBlock", "1.0", loom::GeneratedAdapterSpecial::none},
};

quorix::QEDI* makeRigAdapter(const char* typeName, LoomComposerComponent* component,
                             loom::ComponentBase* systemComponent) {
    // The rig's rows are tried first and anything else goes to the platform's maker. The null test
    // comes before string_view, which may not be built from a null pointer.
    for (const loom::GeneratedAdapterRow& row : kRigAdapterRows)
        if (typeName && std::string_view(typeName) == row.typeName)
            return new loom::GeneratedAdapter(row, component, systemComponent);
    return glr::makeGeneratedAdapter(typeName, component, systemComponent);
}

}  // namespace

void installRigAdapterMaker() {
    glr::setDebugAdapterMaker(&makeRigAdapter);
}

ComponentUnderTest::ComponentUnderTest(loom::ComponentFactory* factory, const std::string& name,
                                       const loom::Params& params, loom::SimulationEngine* engine)
    : component_(factory->instantiate(name, engine, params)) {
    // Released before the null check, so the factory is let go even when it made nothing.
    factory->release();
    if (!component_) fail("instantiate " + name, "the factory made nothing");
    control_.connectTo(port("$control"));
}

ComponentUnderTest::~ComponentUnderTest() {
    // Termination is sent only to a component that went through configure().
    if (configured_) control_.connector.terminate();
}

loom::Port* ComponentUnderTest::port(const std::string& name) {
    loom::Port* found = component_->lookupPort(name);
    if (!found) fail("port " + name, "no such port");
    return found;
}

void ComponentUnderTest::configure(const loom::Params& params) {
    control_.connector.configure(params);
    configured_ = true;
    // Without this, entries from an earlier configure() could survive.
    debugMap_.clear();
    control_.connector.populateQEDIMap(debugMap_, "");
}

void ComponentUnderTest::start() {
    control_.connector.init();
    control_.connector.interconnect();
    control_.connector.reset(0);
}

DebugView ComponentUnderTest::debugView(const std::string& key) {
    const auto found = debugMap_.find(key);
    // An unknown key becomes a null target, which the DebugView constructor turns into a script
    // failure naming the key.
    quorix::CAInterface* entry = found != debugMap_.end() ? found->second : nullptr;
    return DebugView(
        entry ? dynamic_cast<quorix::QEDI*>(entry->findInterface("quorix.QEDI2", 0, nullptr)) : nullptr,
        "debug view " + key);
}

}  // namespace periph_rig
