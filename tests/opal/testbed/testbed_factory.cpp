// The test program's top factory, in place of the platform's: the program's
// entry (gen/rvx_main_system.cpp) builds the testbed as its whole tree.
#include "debug/core/basic_component_factory.h"
#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {
namespace {

class TestbedFactory : public loom::BasicComponentFactory {
public:
    // The tree is the testbed alone, under its own name whatever the
    // platform calls its top.
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine* engine,
                                     const loom::Params&) override {
        return new TestbedComponent(engine);
    }
};

}  // namespace
}  // namespace opal_testbed

loom::ComponentFactory* new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory() {
    return new opal_testbed::TestbedFactory;
}
