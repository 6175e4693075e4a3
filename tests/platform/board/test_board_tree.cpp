// The board over the platform's type table: the tree it builds (every
// child of its type, nothing reported), the debug set-up of "configure", the map of debug interfaces,
// the properties and "terminate".
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter_maker.h"
#include "debug/core/factory_handle.h"
#include "framework/protocol/loom_control_protocol.h"
#include "platform/board/board.h"
#include "platform/board/board_children.h"
#include "platform/component_types.h"
#include "platform/hlx200/hlx200.h"
#include "platform/signal_router.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace board = gen::board;

// The board as the top makes it, on a fake scheduler, with the parent's
// control port bound to its "$control".
class BoardTree : public ::testing::Test {
protected:
    // Installs the adapter maker before anything is built, then creates the board through its
    // factory and binds the control port last, since the port has to be looked up on the finished
    // component. The factory handle is local, so the board outlives it and is used without it.
    BoardTree() {
        glr::installDebugAdapterMaker();
        loom::FactoryHandle factory(gen::new_ZRK_TQB2_UVO_ComponentFactory());
        // The instance name given here is the root of the hierarchical names and map keys in the
        // tests below, and the platform type 2 is the value expected in the children.
        component.reset(factory->instantiate("zrk_tqb2", zrk_test::FakeScheduler::context(),
                                             {{"platform_type", "2"}, {"cpu_name", "M44"}}));
        // The cast gives null if the factory returned another type. A constructor cannot stop a
        // test with a fatal assertion, so each test that uses `tqb2` asserts it first.
        tqb2 = dynamic_cast<gen::Component__ZRK_TQB2_UVO*>(component.get());
        control.connectTo(component->findPort("$control"));
    }

    // Declared first, so it exists before the board is built and is destroyed after it. Moving it
    // below `component` would reverse that.
    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    // A typed view of the object owned by `component`; it must not be deleted.
    gen::Component__ZRK_TQB2_UVO* tqb2 = nullptr;
    loom::LOOMControlProtocol control;
};

TEST_F(BoardTree, EveryChildIsBuiltOfItsTypeAndNothingIsReported) {
    ASSERT_NE(tqb2, nullptr);
    // The index serves both lists: child(i) must be the component that row i of kChildren
    // describes.
    for (size_t i = 0; i < board::kChildCount; ++i) {
        const gen::TypedChildRow& child = board::kChildren[i];
        SCOPED_TRACE(child.instanceName);
        ASSERT_NE(tqb2->child(i), nullptr);
        const gen::ComponentTypeRow* type = gen::kPlatformComponentTypes.find(child.typeName);
        // A type row may carry no check function; for such a child only its existence is tested.
        if (type->isInstance) {
            EXPECT_TRUE(type->isInstance(*tqb2->child(i)));
        }
    }
    EXPECT_TRUE(tqb2->queuedMessages().empty());
}

TEST_F(BoardTree, TheSignalRouterAndTheHlx200HaveTheBoardsPlatformType) {
    ASSERT_NE(tqb2, nullptr);
    // The numbers 113 and 47 are positions in the board's child order. Inserting or removing a
    // child ahead of them shifts both, and the cast then gives null if a component of another type
    // has moved there.
    auto* router = dynamic_cast<gen::Component__SignalRouter*>(tqb2->child(113));
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->platformType(), 2);
    EXPECT_EQ(router->getHierarchicalName(), "zrk_tqb2.signal_router");
    auto* hlx = dynamic_cast<gen::Component__HLX200*>(tqb2->child(47));
    ASSERT_NE(hlx, nullptr);
    EXPECT_EQ(hlx->platformType(), 2u);
}

TEST_F(BoardTree, ConfigureBuildsTheMapOfDebugInterfaces) {
    ASSERT_NE(tqb2, nullptr);
    control.connector.configure({});
    ASSERT_NE(tqb2->debugInterface(), nullptr);
    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    EXPECT_EQ(map.at("zrk_tqb2"), tqb2->debugInterface());
    // Exactly one key may lack a dot, the board's own. Each other entry must lie below some
    // component's name.
    EXPECT_EQ(std::count_if(map.begin(), map.end(),
                            [](const auto& entry) { return entry.first.find('.') == std::string::npos; }),
              1);
    // The keys sample direct children as well as deeper levels, such as timer0 inside hlx200 and
    // the busslave of tqb2_audio.
    for (const char* key :
         {"zrk_tqb2.hlx200", "zrk_tqb2.hlx200.timer0", "zrk_tqb2.signal_router", "zrk_tqb2.UART0",
          "zrk_tqb2.dma0_securitymodifier", "zrk_tqb2.tqb2_audio.busslave", "zrk_tqb2.tqb2_visualisation"})
        EXPECT_NE(map.count(key), 0u) << key;
    EXPECT_NE(tqb2->childParameterProxies().find("signal_router"), nullptr);
    EXPECT_NE(tqb2->childParameterProxies().find("dma2_securitymodifier"), nullptr);
}

TEST_F(BoardTree, ThePropertiesNameTheBoard) {
    const std::pair<const char*, const char*> properties[] = {
        {"component_name", "ZRK_TQB2_UVO"},
        {"component_type", "System"},
        {"description", "TQB2 DUT with UVO DMAC"},
        {"version", "11.22.38"},
        {"has_qedi", "1"},
        {"expose_extern_sub_component_qedi", "1"},
        {"no_such_key", ""},
    };
    for (const auto& [key, value] : properties) EXPECT_EQ(control.connector.getProperty(key), value) << key;
}

TEST_F(BoardTree, TerminateTwiceReleasesTheAdapterOnce) {
    ASSERT_NE(tqb2, nullptr);
    control.connector.configure({});
    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    control.connector.terminate();
    // The interface must be gone while the board itself still exists, since the fixture owns the
    // component until the test ends.
    EXPECT_EQ(tqb2->debugInterface(), nullptr);
    EXPECT_EQ(tqb2->childParameterProxies().find("signal_router"), nullptr);
    // The second call starts with the interface already released, so it must cope with null and
    // leave it null.
    control.connector.terminate();
    EXPECT_EQ(tqb2->debugInterface(), nullptr);
}

}  // namespace
