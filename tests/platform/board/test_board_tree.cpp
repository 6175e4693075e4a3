// The board over the platform's type table: the tree it builds (the
// children of pending types left out and named once, each built child of
// its type), the debug set-up of "configure", the map of debug interfaces,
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
    BoardTree() {
        glr::installDebugAdapterMaker();
        loom::FactoryHandle factory(gen::new_ZRK_TQB2_UVO_ComponentFactory());
        component.reset(factory->instantiate("zrk_tqb2", zrk_test::FakeScheduler::context(),
                                             {{"platform_type", "2"}, {"cpu_name", "M44"}}));
        tqb2 = dynamic_cast<gen::Component__ZRK_TQB2_UVO*>(component.get());
        control.connectTo(component->findPort("$control"));
    }

    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    gen::Component__ZRK_TQB2_UVO* tqb2 = nullptr;
    loom::LOOMControlProtocol control;
};

TEST_F(BoardTree, TheChildrenOfPendingTypesAreLeftOutAndNamedOnce) {
    ASSERT_NE(tqb2, nullptr);
    std::vector<std::pair<std::string, size_t>> pending;
    size_t left = 0;
    for (size_t i = 0; i < board::kChildCount; ++i) {
        const gen::TypedChildRow& child = board::kChildren[i];
        SCOPED_TRACE(child.instanceName);
        const gen::ComponentTypeRow* type = gen::kPlatformComponentTypes.find(child.typeName);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(tqb2->child(i) == nullptr, type->pending);
        if (tqb2->child(i) && type->isInstance) {
            EXPECT_TRUE(type->isInstance(*tqb2->child(i)));
        }
        if (!type->pending) continue;
        ++left;
        const auto found = std::find_if(pending.begin(), pending.end(),
                                        [&](const auto& p) { return p.first == child.typeName; });
        if (found == pending.end())
            pending.emplace_back(child.typeName, 1);
        else
            ++found->second;
    }
    std::string expected = "zrk_tqb2: " + std::to_string(left) + " of 114 children are not built yet: ";
    for (size_t i = 0; i < pending.size(); ++i)
        expected += (i ? ", " : "") + pending[i].first + " (" + std::to_string(pending[i].second) + ")";
    ASSERT_EQ(tqb2->queuedMessages().size(), left ? 1u : 0u);
    if (left) {
        EXPECT_EQ(tqb2->queuedMessages()[0].text, expected);
    }
}

TEST_F(BoardTree, TheSignalRouterAndTheHlx200HaveTheBoardsPlatformType) {
    ASSERT_NE(tqb2, nullptr);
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
    EXPECT_EQ(std::count_if(map.begin(), map.end(),
                            [](const auto& entry) { return entry.first.find('.') == std::string::npos; }),
              1);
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
    EXPECT_EQ(tqb2->debugInterface(), nullptr);
    EXPECT_EQ(tqb2->childParameterProxies().find("signal_router"), nullptr);
    control.connector.terminate();
    EXPECT_EQ(tqb2->debugInterface(), nullptr);
}

}  // namespace
