// "serializeState" of the generated layout reaches the component's own
// `serialize`, the override of the most derived class.
#include <gtest/gtest.h>

#include <string>

#include "framework/checkpoint/json_serialization.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/threadcomp/generated_component.h"

namespace {

const loom::GeneratedTypeInfo kStatefulType = {"Stateful", "Test", "Keeps state of its own."};
// The row names the type and leaves every other pointer null and every count zero. Both constants
// have static storage, so they outlive the component built from them.
const loom::GeneratedTypeRow kStatefulRow = {&kStatefulType, nullptr, 0, nullptr, 0, nullptr};

class Stateful : public loom::GeneratedComponent {
public:
    Stateful() : GeneratedComponent("top:stateful", nullptr, loom::Params(), kStatefulRow) {}

    // Only notes its arguments and writes nothing, which is why the test can build its saver on a
    // null pointer.
    void serialize(const char* name, cp::SerializationInterface* serializer) override {
        seenName = name;
        seenSerializer = serializer;
    }

    std::string seenName;
    cp::SerializationInterface* seenSerializer = nullptr;
};

TEST(GeneratedLayout, SerializeStateReachesTheOverride) {
    Stateful component;
    loom::LOOMControlProtocol parent;
    parent.connectTo(component.findPort("$control"));
    cp::JSONSerialization<cp::SAVE> saver(nullptr);

    // The call enters through the component's "$control" port, as a parent would make it, and ends
    // in the virtual serialize. Comparing the pointer afterwards shows that the very same
    // serializer arrived, not a copy or a wrapper.
    parent.connector.serializeState("state", &saver);
    EXPECT_EQ(component.seenName, "state");
    EXPECT_EQ(component.seenSerializer, &saver);
}

}  // namespace
