// The HLX-200 elaborated through its factory over the platform's types under
// the export layer: the built children's debug interfaces are listed under
// the HLX-200's name, the pending children's are not, and the children left
// out are named once when the tree is initialised.
#include <gtest/gtest.h>

#include <string>

#include "platform/component_types.h"
#include "platform/hlx200/hlx200_children.h"
#include "tests/framework/threadcomp/sim/debugger_session.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

using HLX200Elaboration = sim_test::DebuggerSession;

TEST_F(HLX200Elaboration, TheBuiltChildrenAreListedAndThePendingOnesNamed) {
    testing::internal::CaptureStdout();
    simulate("hlx200", gen::create_HLX200_factory(), [&] {
        EXPECT_NE(adapterAt("hlx200"), nullptr);
        for (const gen::TypedChildRow& child : gen::hlx200::kChildren) {
            const std::string key = std::string("hlx200.") + child.instanceName;
            const gen::ComponentTypeRow* type = gen::kPlatformComponentTypes.find(child.typeName);
            if (type->pending) EXPECT_EQ(adapterAt(key), nullptr) << key;
        }
        for (const char* built : {"hlx200.timer0", "hlx200.qwell_dualtimer", "hlx200.signal_router"})
            EXPECT_NE(adapterAt(built), nullptr) << built;
    });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("hlx200: "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" of 64 children are not built yet: "), std::string::npos) << printed;
}

}  // namespace
