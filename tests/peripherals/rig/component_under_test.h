// The component under test, made through its factory with a property map,
// with the "$control" driver a parent would hold. After "configure" the
// debug interfaces of its subtree come from the map that "populateQEDIMap"
// fills, as a debugger finds them.
#pragma once

#include <memory>
#include <string>

#include "debug/core/component_factory.h"
#include "framework/component/component_base.h"
#include "framework/protocol/loom_control_protocol.h"
#include "debug_view.h"
#include "script_check.h"

namespace periph_rig {

class ComponentUnderTest {
public:
    // Made by `factory` (then released) as `name` ("parent:child") with
    // `params`, on `engine` (null for none).
    ComponentUnderTest(loom::ComponentFactory* factory, const std::string& name,
                       const loom::Params& params = {}, loom::SimulationEngine* engine = nullptr);
    ~ComponentUnderTest();

    loom::ComponentBase& component() { return *component_; }
    // The component as the class its factory makes; fails the script for
    // another class.
    template <class T>
    T& as() {
        auto* typed = dynamic_cast<T*>(component_.get());
        if (!typed) fail("component class", "not the class asked for");
        return *typed;
    }
    // The published port `name`; fails the script when there is none.
    loom::Port* port(const std::string& name);

    // "configure" with `params`, then "populateQEDIMap" with an empty prefix
    // into a fresh map.
    void configure(const loom::Params& params = {});
    // "init", "interconnect", then "reset" with level 0.
    void start();
    loom::LOOMControlProtocol::Connectors& drive() { return control_.connector; }

    // The debug interface under `key` in the map of "configure" (the
    // component's own is under its instance name, a child's under the
    // instance name, "." and the child's name).
    DebugView debugView(const std::string& key);
    DebugView debugView() { return debugView(component_->getName()); }

    const loom::InterfaceMap& debugMap() const { return debugMap_; }

private:
    std::unique_ptr<loom::ComponentBase> component_;
    loom::LOOMControlProtocol control_;
    loom::InterfaceMap debugMap_;
    bool configured_ = false;
};

// Installs, for the rest of the process, the platform's maker of debug
// adapters, widened by the adapter rows of the rig's own test types.
void installRigAdapterMaker();

}  // namespace periph_rig
