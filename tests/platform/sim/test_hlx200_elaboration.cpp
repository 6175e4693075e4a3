// The HLX-200 elaborated through its factory over the platform's types under
// the export layer: the children's debug interfaces are listed under the
// HLX-200's name.
#include <gtest/gtest.h>

#include "platform/component_types.h"
#include "tests/framework/threadcomp/sim/debugger_session.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

using HLX200Elaboration = sim_test::DebuggerSession;

TEST_F(HLX200Elaboration, TheChildrenAreListedUnderItsName) {
    simulate("hlx200", gen::create_HLX200_factory(), [&] {
        EXPECT_NE(adapterAt("hlx200"), nullptr);
        for (const char* child : {"hlx200.timer0", "hlx200.qwell_dualtimer", "hlx200.signal_router",
                                  "hlx200.secure_control_register_block", "hlx200.mhu0", "hlx200.sys_ppu"})
            EXPECT_NE(adapterAt(child), nullptr) << child;
    });
}

}  // namespace
