// The glue of generated components: indexed bindings of port arrays, member
// bindings that reach a virtual override, and the "$control" behaviours that
// hand on to the generated control port.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "debug/core/qedi_tables.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/generated/access_binding.h"
#include "framework/generated/generated_control.h"
#include "framework/generated/indexed_binding.h"

namespace {

// A component with one argument-less behaviour per element of a port array,
// all served by one member function.
class PortArrayOwner {
public:
    static constexpr uint32_t kElements = 32;
    using Element = loom::SlaveConnector<unsigned int()>;

    // Each adapter keeps this and a fixed index, so element 17 calls onElement(17) although its
    // own signature takes no argument. The owner must therefore stay where it is: in a copy the
    // elements would still call the original.
    PortArrayOwner() {
        for (uint32_t i = 0; i < kElements; ++i)
            elements[i].addBindingAdapter(Element::adapter<&PortArrayOwner::onElement>(this, i));
    }

    // The index shows up twice, in the result and in calls, so a wrong index and a repeated call
    // can both be seen.
    unsigned int onElement(uint32_t index) {
        calls.push_back(index);
        return 1000 + index;
    }

    std::array<Element, kElements> elements;
    std::vector<uint32_t> calls;
};

TEST(IndexedBinding, ElementCallsTheMemberWithItsIndexAlone) {
    PortArrayOwner owner;
    // 1000 + 17 gives 1017. The calls below cover the first and last element, 0 and 31, where an
    // index that is off by one would show.
    EXPECT_EQ(owner.elements[17](), 1017u);
    EXPECT_EQ(owner.calls, std::vector<uint32_t>{17});
    EXPECT_EQ(owner.elements[0](), 1000u);
    EXPECT_EQ(owner.elements[31](), 1031u);
    EXPECT_EQ(owner.calls, (std::vector<uint32_t>{17, 0, 31}));
}

// Binds in its constructor, while the object is still a Base: a binding that
// resolved the virtual member at that time would reach Base's version.
class BindsInConstructor {
public:
    // Both bindings store this, so the object must not be copied or moved once they are in use.
    BindsInConstructor() {
        readAccessor = loom::accessBinding<&BindsInConstructor::readRegister>(this);
        loom::bindBehaviour<&BindsInConstructor::answer>(behaviour, this);
    }
    virtual ~BindsInConstructor() = default;

    // Writes 'B' and returns 1, values that the override does not give for the calls below, so a
    // call that ends up here is noticed.
    virtual AccessFuncResult readRegister(uint32_t, uint8_t* out, bool) {
        *out = 'B';
        return 1;
    }
    virtual unsigned int answer() { return 1; }

    loom::QEDIRegisterReadFunc readAccessor;
    loom::SlaveConnector<unsigned int()> behaviour;
};

class Override : public BindsInConstructor {
public:
    // Returns the register number and turns the flag into 'S' or 'D', so the caller can tell that
    // each argument came through unchanged.
    AccessFuncResult readRegister(uint32_t registerNumber, uint8_t* out, bool doSideEffects) override {
        *out = doSideEffects ? 'S' : 'D';
        return registerNumber;
    }
    unsigned int answer() override { return 2; }
};

TEST(MemberBinding, VirtualMemberReachesTheOverrideAtCallTime) {
    Override object;
    uint8_t byte = 0;
    // By now the object is a complete Override, so the virtual call finds the derived version
    // although the binding was made in the base constructor.
    EXPECT_EQ(object.readAccessor(7, &byte, true), 7u);
    EXPECT_EQ(byte, 'S');
    EXPECT_EQ(object.readAccessor(9, &byte, false), 9u);
    EXPECT_EQ(byte, 'D');
    EXPECT_EQ(object.behaviour(), 2u);
}

TEST(MemberBinding, AccessBindingFillsRegisterAccessorFields) {
    Override object;
    loom::QEDIRegisterAccessFuncs record;
    EXPECT_FALSE(record.read.isSet());
    // The member is named through the base class and the object is an Override; the 'S' below
    // shows that the call is still virtual. Setting read must leave write unset.
    record.read = loom::accessBinding<&BindsInConstructor::readRegister>(&object);
    ASSERT_TRUE(record.read.isSet());
    EXPECT_FALSE(record.write.isSet());
    uint8_t byte = 0;
    EXPECT_EQ(record.read(3, &byte, true), 3u);
    EXPECT_EQ(byte, 'S');
}

using ControlConnectors = loom::LOOMControlProtocol::Connectors;
using GeneratedConnectors = ZRK_TQB2_Tessel_Z44_UVO_NMS::Builtin__ControlProtocol_45::Connectors;
using ControlBehaviour = loom::SlaveConnector<void()> ControlConnectors::*;
using GeneratedBehaviour = loom::SlaveConnector<void()> GeneratedConnectors::*;

// Holds pointers to members, so one test body can run over the behaviours and pick the matching
// connector on either side.
struct ForwardedBehaviour {
    const char* name;
    ControlBehaviour control;
    GeneratedBehaviour generated;
};

// Both pointers in a row must name the same behaviour; a mixed-up pair would bind one and call
// another.
const ForwardedBehaviour kForwarded[] = {
    {"interconnect", &ControlConnectors::interconnect, &GeneratedConnectors::interconnect},
    {"disconnect", &ControlConnectors::disconnect, &GeneratedConnectors::disconnect},
    {"step", &ControlConnectors::step, &GeneratedConnectors::step},
};

// A generated component's "$control" with the glue bound, driven by its
// parent's control port; the model counts the calls it implements.
struct ControlledComponent {
    // A call on the parent's connector goes to control, from there through the glue to the
    // generated port, and then to the model if something is bound there. The connections refer to
    // members of this object, so it must not be copied or moved.
    ControlledComponent() {
        glue.bindTo(control);
        parent.connectTo(&control);
    }

    void modelBehaviour() { ++modelCalls; }

    loom::LOOMControlProtocol control;
    loom::GeneratedControl glue;
    loom::LOOMControlProtocol parent;
    int modelCalls = 0;
};

TEST(GeneratedControl, UnboundBehaviourDoesNothingAndReportsNothing) {
    for (const ForwardedBehaviour& behaviour : kForwarded) {
        // A new component each round, so nothing bound or called in one round carries over to the
        // next.
        ControlledComponent component;
        // Capturing starts after the component is set up, so the output checked is that of the
        // call alone. Both captures must be ended again before the next round starts new ones.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        (component.parent.connector.*behaviour.control)();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << behaviour.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << behaviour.name;
    }
}

TEST(GeneratedControl, BoundBehaviourIsHandedOnToTheModel) {
    for (const ForwardedBehaviour& behaviour : kForwarded) {
        ControlledComponent component;
        // Binds on the generated side while the call below comes in on the parent's side, so the
        // count rises only if the whole chain works.
        loom::bindBehaviour<&ControlledComponent::modelBehaviour>(
            component.glue.port.connector.*behaviour.generated, &component);
        (component.parent.connector.*behaviour.control)();
        EXPECT_EQ(component.modelCalls, 1) << behaviour.name;
        // Calls the remaining behaviours, which have nothing bound. The rows are told apart by
        // address, and the count must stay at 1.
        for (const ForwardedBehaviour& other : kForwarded) {
            if (&other != &behaviour) (component.parent.connector.*other.control)();
        }
        EXPECT_EQ(component.modelCalls, 1)
            << behaviour.name << ": only the bound behaviour reaches the model";
    }
}

}  // namespace
