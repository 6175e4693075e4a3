// A debug adapter maker for the tests of the debug set-up: each adapter is a
// plain debug-interface base named after its component; it keeps the type
// and system component it was made with, and the adapters alive are counted.
#pragma once

#include <string>

#include "debug/core/debug_adapter_maker.h"
#include "debug/qedi/qedi_base.h"
#include "framework/component/loom_composer_component.h"

namespace setup_test {

class TestAdapter : public loom::QEDIBase {
public:
    TestAdapter(const char* type, LoomComposerComponent* component, loom::ComponentBase* system)
        : QEDIBase(component ? component->getName() : std::string(), system),
          typeName(type),
          systemComponent(system) {
        ++alive;
    }
    ~TestAdapter() override { --alive; }

    const std::string typeName;
    loom::ComponentBase* const systemComponent;
    static inline int alive = 0;
};

inline quorix::QEDI* makeTestAdapter(const char* type, LoomComposerComponent* component,
                                     loom::ComponentBase* system) {
    return new TestAdapter(type, component, system);
}

// Installs makeTestAdapter while it lives.
struct ScopedTestAdapterMaker {
    ScopedTestAdapterMaker() { glr::setDebugAdapterMaker(&makeTestAdapter); }
    ~ScopedTestAdapterMaker() { glr::setDebugAdapterMaker(nullptr); }
};

}  // namespace setup_test
