// The top over the platform's types, as the program builds it: every child
// of its class, the board held as the board, the attribution unit with the
// top's regions, the decoder's five windows, no lookup report, and no
// junction (no signal input of the top's rows has two drivers).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/bridge/idau.h"
#include "bus/interconnect/bus_decoder.h"
#include "debug/core/factory_handle.h"
#include "platform/component_types.h"
#include "platform/top/top_children.h"
#include "platform/top/top_factory.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using Top = gen::Component__ZRK_TQB2_Tessel_Z44_UVO;

// Building is a method rather than part of the constructor, so that each test can pass its own
// parameters. The text printed while building is kept for the test to search.
class TopTree : public ::testing::Test {
protected:
    void build(const loom::Params& params) {
        loom::FactoryHandle factory(new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory());
        testing::internal::CaptureStdout();
        component.reset(
            factory->instantiate("ZRK_TQB2_Tessel_Z44_UVO", zrk_test::FakeScheduler::context(), params));
        // Failed port lookups during wiring are reported on standard output, so this text is the
        // evidence that all ports were found.
        printed = testing::internal::GetCapturedStdout();
        top = dynamic_cast<Top*>(component.get());
        ASSERT_NE(top, nullptr);
    }
    const std::deque<qfx::IDAURegion>& regions() {
        // A cast to a reference throws std::bad_cast when child 4 is of another class, so the test
        // fails instead of following a null pointer.
        return dynamic_cast<qfx::IDAU<256>&>(*top->child(4)).regions();
    }

    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    Top* top = nullptr;
    std::string printed;
};

TEST_F(TopTree, EveryChildIsBuiltAndWiredWithoutALookupReport) {
    build({});
    EXPECT_EQ(printed.find("findPort() failed"), std::string::npos) << printed;
    // Child c is built from row c of the table, so the same index serves both.
    for (size_t c = 0; c < gen::top::kChildCount; ++c) {
        const gen::TypedChildRow& row = gen::top::kChildren[c];
        SCOPED_TRACE(row.instanceName);
        ASSERT_NE(top->child(c), nullptr);
        const gen::ComponentTypeRow* type = gen::kPlatformComponentTypes.find(row.typeName);
        // A type row may leave its class check null; for such a child the test above for existence
        // is all that applies.
        if (type->isInstance) {
            EXPECT_TRUE(type->isInstance(*top->child(c)));
        }
    }
    EXPECT_EQ(top->board(), top->child(gen::top::kBoardChild));
    EXPECT_EQ(top->wiring().junctionCount(), 0u);

    auto* decoder = dynamic_cast<qfx::BusDecoder*>(top->child(0));
    ASSERT_NE(decoder, nullptr);
    std::vector<std::string> windows;
    // The names are collected in the order in which the decoder holds its mappings, and the
    // comparison includes that order: the range over the whole 32-bit space comes first and the
    // four 16 MiB ranges inside it follow. Bounds are inclusive and printed in hex without leading
    // zeros.
    for (size_t i = 0; i < decoder->mappingCount(); ++i) windows.push_back(decoder->mappingAt(i)->getName());
    EXPECT_EQ(windows, (std::vector<std::string>{
                           "qfxbus_m_range[0..ffffffff]",
                           "qfxbus_m_range[0..ffffff]",
                           "qfxbus_m_range[10000000..10ffffff]",
                           "qfxbus_m_range[20000000..20ffffff]",
                           "qfxbus_m_range[30000000..30ffffff]",
                       }));
    // Checked once the windows are already mapped: the address map port must have no binding left
    // at this point.
    EXPECT_TRUE(top->wiring().addressMapControl().connector.mapRange.isUnbound());
}

TEST_F(TopTree, TheAttributionUnitHoldsTheTopsEighteenRegions) {
    // Parameters are given as text; the last line of the test reads this one back from the top as
    // a flag.
    build({{"NSC_CFG_0", "true"}});
    ASSERT_EQ(regions().size(), 18u);
    using qfx::IDAURegion;
    struct Expected {
        size_t region;
        uint64_t base;
        uint64_t limit;
        uint64_t flags;
    };
    // Six of the eighteen regions, the first and the last among them, covering each of the three
    // flags and the case of no flag at all. Limits are inclusive, so neighbours meet without a
    // gap: region 14 ends at 0xE00FFFFF and region 15 starts at 0xE0100000.
    const Expected cases[] = {
        {0, 0x00000000, 0x0FFFFFFF, IDAURegion::NON_SECURE},
        {1, 0x10000000, 0x1FFFFFFF, IDAURegion::NON_SECURE_CALLABLE},
        {3, 0x30000000, 0x3FFFFFFF, 0},
        {14, 0xE0000000, 0xE00FFFFF, IDAURegion::NON_SECURE | IDAURegion::EXEMPT},
        {15, 0xE0100000, 0xEFFFFFFF, IDAURegion::NON_SECURE},
        {17, 0xF0100000, 0xFFFFFFFF, 0},
    };
    // The mask confines the comparison to these three flags, so other attribute bits of a region
    // don't affect it.
    constexpr uint64_t kFlags = IDAURegion::NON_SECURE | IDAURegion::NON_SECURE_CALLABLE | IDAURegion::EXEMPT;
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.region);
        const IDAURegion& region = regions()[e.region];
        EXPECT_EQ(region.base, e.base);
        EXPECT_EQ(region.limit, e.limit);
        EXPECT_EQ(region.attributes & kFlags, e.flags);
    }
    EXPECT_TRUE(top->nscCfg0());
}

TEST_F(TopTree, AGivenRegionCountReachesTheUnit) {
    // The part before the dot names the child that gets the parameter. The value 10 must replace
    // the eighteen that the test above finds.
    build({{"idau.NUM_IDAU_REGION", "10"}});
    EXPECT_EQ(regions().size(), 10u);
}

}  // namespace
