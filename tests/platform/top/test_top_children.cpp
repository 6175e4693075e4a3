// The top's children over type tables of test doubles: the order in which
// it makes factories and children, the maps each child receives (fixed
// values written over given ones, filter defaults where none was given,
// the top's own flags forwarded), and construction ending with one error
// naming the child when a child cannot be made.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/top/top_fixture.h"

namespace {

using namespace top_test;

// Rows make partial checks: a row speaks for its own key and says nothing about the other entries
// of that child's map.
struct ExpectedValue {
    const char* instance;
    const char* key;
    // Null where the key must be absent.
    const char* value;
};

// Looks each listed key up in the map the named child received. Extra entries in that map go
// unnoticed, so a test that must rule them out compares the whole map from receivedBy or its size
// instead. Failures don't stop the loop, so one run reports every row that is wrong.
void expectValues(const std::vector<ExpectedValue>& expected) {
    for (const ExpectedValue& e : expected) {
        // The checks below report the same source lines for every row; the trace adds which child
        // and key was being compared.
        SCOPED_TRACE(std::string(e.instance) + "." + e.key);
        const loom::Params received = receivedBy(e.instance);
        const auto found = received.find(e.key);
        // Absence has to be settled first: comparing the found text with a null pointer would be
        // undefined.
        if (!e.value) {
            EXPECT_EQ(found, received.end());
        } else if (found == received.end()) {
            // A separate branch, because the end iterator must not be dereferenced for the
            // comparison below.
            ADD_FAILURE() << "missing";
        } else {
            EXPECT_EQ(found->second, e.value);
        }
    }
}

// Compares the complete event list, so a missing, extra or reordered step fails. Six factories
// serve eight children: cpu0 and cpu1 share the Processor factory, and the two clocks share
// ClockDivider. The factories are made before the first child and released after the last one, in
// the order they were made, while the top itself is still alive.
TEST(TopChildren, FactoriesAndChildrenAreMadeInTheirOrders) {
    auto top = makeTop();
    EXPECT_EQ(factoryEvents(), (std::vector<std::string>{
                                   "make ClockDivider",
                                   "make MasterClock",
                                   "make Processor",
                                   "make BusDecoder",
                                   "make IDAU",
                                   "make ZRK_TQB2_UVO",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:cpu_busdecoder",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:cpu0",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:cpu1",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:zrk_tqb2",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:idau",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:masterclock",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:clk25Mhz",
                                   "create ZRK_TQB2_Tessel_Z44_UVO:clk25khz",
                                   "release ClockDivider",
                                   "release MasterClock",
                                   "release Processor",
                                   "release BusDecoder",
                                   "release IDAU",
                                   "release ZRK_TQB2_UVO",
                               }));
}

TEST(TopChildren, WithoutSettingsEachChildGetsThePlatformsValues) {
    auto top = makeTop();
    // Whole-map comparison, so an unexpected key fails too. The two processors differ in NUMIRQ
    // and master_id alone; INITSVTOR 268435456 is 0x10000000 written in decimal.
    EXPECT_EQ(receivedBy("cpu0"), (loom::Params{{"INITNSVTOR", "0"},
                                                {"INITSVTOR", "268435456"},
                                                {"NUMIRQ", "232"},
                                                {"SAU", "8"},
                                                {"master_id", "0"}}));
    EXPECT_EQ(receivedBy("cpu1"), (loom::Params{{"INITNSVTOR", "0"},
                                                {"INITSVTOR", "268435456"},
                                                {"NUMIRQ", "64"},
                                                {"SAU", "8"},
                                                {"master_id", "1"}}));
    // The flags reach the board as "0" or "1". Both are "0" here because neither was set on the
    // top.
    EXPECT_EQ(receivedBy("zrk_tqb2"), (loom::Params{{"DISABLE_GATING", "0"},
                                                    {"NSC_CFG_0", "0"},
                                                    {"NSC_CFG_1", "0"},
                                                    {"SCC_ID.AN", "494"},
                                                    {"cpu_name", "Tessel-Z44 TQB2"}}));
    EXPECT_EQ(receivedBy("clk25Mhz"), (loom::Params{{"div", "1"}, {"mul", "25000000"}}));
    EXPECT_EQ(receivedBy("clk25khz"), (loom::Params{{"div", "1"}, {"mul", "25000"}}));
    // With nothing given, these two children get an empty map: the top adds no values of its own
    // for them.
    EXPECT_EQ(receivedBy("cpu_busdecoder"), loom::Params{});
    // The sum is 1 + 72 + 3 = 76, which catches stray keys that the sampled rows below would miss.
    EXPECT_EQ(receivedBy("masterclock"), loom::Params{});
    // NUM_IDAU_REGION, four keys for each of the 18 regions and EXEMPT for 14 to 16.
    EXPECT_EQ(receivedBy("idau").size(), 1u + 18 * 4 + 3);
    // Addresses travel as decimal text. Region 0 ends at 268435455 (0x0FFFFFFF), and region 14
    // ends at 3759144959 (0xE00FFFFF), one below the start of region 15. Regions count from 0, so
    // 18 is the first index that must be absent.
    expectValues({
        {"idau", "NUM_IDAU_REGION", "18"},
        {"idau", "IDAU_REGION0.BADDR", "0"},
        {"idau", "IDAU_REGION0.LADDR", "268435455"},
        {"idau", "IDAU_REGION0.ENABLE", "1"},
        {"idau", "IDAU_REGION0.NSC", "0"},
        {"idau", "IDAU_REGION1.ENABLE", "0"},
        {"idau", "IDAU_REGION1.NSC", "0"},
        {"idau", "IDAU_REGION3.NSC", "0"},
        {"idau", "IDAU_REGION0.EXEMPT", nullptr},
        {"idau", "IDAU_REGION13.EXEMPT", nullptr},
        {"idau", "IDAU_REGION14.BADDR", "3758096384"},
        {"idau", "IDAU_REGION14.LADDR", "3759144959"},
        {"idau", "IDAU_REGION14.EXEMPT", "1"},
        {"idau", "IDAU_REGION15.BADDR", "3759144960"},
        {"idau", "IDAU_REGION15.EXEMPT", "0"},
        {"idau", "IDAU_REGION16.EXEMPT", "1"},
        {"idau", "IDAU_REGION17.BADDR", "4027580416"},
        {"idau", "IDAU_REGION17.LADDR", "4294967295"},
        {"idau", "IDAU_REGION17.ENABLE", "0"},
        {"idau", "IDAU_REGION17.EXEMPT", nullptr},
        {"idau", "IDAU_REGION18.BADDR", nullptr},
    });
}

TEST(TopChildren, GivenValuesAreReplacedWhereTheTopFixesThemAndKeptElsewhere) {
    // Each setting is addressed as the child's name, a dot and the key. The key may itself contain
    // a dot: "zrk_tqb2.SCC_ID.AN" concerns the board's "SCC_ID.AN".
    auto top = makeTop({
        {"cpu0.NUMIRQ", "5"},
        {"cpu0.INITSVTOR", "0x20000000"},
        {"cpu1.master_id", "9"},
        {"cpu1.SAU", "2"},
        {"zrk_tqb2.cpu_name", "other"},
        {"zrk_tqb2.SCC_ID.AN", "1"},
        {"zrk_tqb2.NSC_CFG_0", "1"},
        {"zrk_tqb2.DISABLE_GATING", "true"},
        {"zrk_tqb2.platform_type", "2"},
        {"idau.NUM_IDAU_REGION", "10"},
        {"idau.IDAU_REGION3.BADDR", "7"},
        {"idau.IDAU_REGION17.EXEMPT", "1"},
        {"clk25Mhz.mul", "3"},
        {"clk25khz.div", "2"},
        {"masterclock.anything", "x"},
    });
    // Kept values arrive as the text that was given: "0x20000000" and "true" are not converted.
    // The region count is a default and stays 10, while region 3's base is fixed and returns to
    // 805306368 (0x30000000). The board's NSC_CFG_0 becomes "0" because the top's own flag decides
    // it, not the setting aimed at the board. Keys the top has no value for, such as
    // "masterclock.anything", pass through.
    expectValues({
        {"cpu0", "NUMIRQ", "232"},
        {"cpu0", "INITSVTOR", "0x20000000"},
        {"cpu1", "master_id", "1"},
        {"cpu1", "SAU", "2"},
        {"zrk_tqb2", "cpu_name", "Tessel-Z44 TQB2"},
        {"zrk_tqb2", "SCC_ID.AN", "494"},
        {"zrk_tqb2", "NSC_CFG_0", "0"},
        {"zrk_tqb2", "DISABLE_GATING", "true"},
        {"zrk_tqb2", "platform_type", "2"},
        {"idau", "NUM_IDAU_REGION", "10"},
        {"idau", "IDAU_REGION3.BADDR", "805306368"},
        {"idau", "IDAU_REGION17.EXEMPT", "1"},
        {"clk25Mhz", "mul", "25000000"},
        {"clk25khz", "div", "1"},
        {"masterclock", "anything", "x"},
    });
}

TEST(TopChildren, TheTopsFlagsReachTheBoardAndTheAttributionRegions) {
    // The two flags get opposite values so that swapping them anywhere on the way would show.
    // NSC_CFG_0 feeds region 1 and NSC_CFG_1 feeds region 3, and "true" is forwarded as "1".
    auto top = makeTop({{"NSC_CFG_0", "true"}, {"NSC_CFG_1", "false"}});
    EXPECT_TRUE(top->nscCfg0());
    EXPECT_FALSE(top->nscCfg1());
    expectValues({
        {"zrk_tqb2", "NSC_CFG_0", "1"},
        {"zrk_tqb2", "NSC_CFG_1", "0"},
        {"idau", "IDAU_REGION1.NSC", "1"},
        {"idau", "IDAU_REGION3.NSC", "0"},
    });

    // A later write changes what the top reads back, and nothing its children got.
    const uint64_t on = 1;
    // 0x10000001 is the id of NSC_CFG_1, and a result of 0 means the write was accepted.
    EXPECT_EQ(top->parameter_write_func(0x10000001, &on), 0u);
    EXPECT_TRUE(top->nscCfg1());
    expectValues({{"zrk_tqb2", "NSC_CFG_1", "0"}, {"idau", "IDAU_REGION3.NSC", "0"}});
}

// One type table that makes construction fail, with the complete error text expected from it.
struct FailingTree {
    const char* name;
    const ComponentTypeTable* types;
    const char* message;
};

TEST(TopChildren, AChildThatCannotBeMadeEndsConstructionWithOneErrorNamingIt) {
    // The first two cases carry a reason after the child's name and type. For a child of the wrong
    // class the message ends without one.
    const FailingTree cases[] = {
        {"processor factory fails", &kProcessorFactoryFailsTypes,
         "ZRK_TQB2_Tessel_Z44_UVO: child 'cpu0' (Processor) was not created: model refused"},
        {"processor makes nothing", &kProcessorMakesNothingTypes,
         "ZRK_TQB2_Tessel_Z44_UVO: child 'cpu0' (Processor) was not created: Couldn't instantiate JXTModel "
         "core "
         "from DLL."},
        {"board of another class", &kBoardOfAnotherClassTypes,
         "ZRK_TQB2_Tessel_Z44_UVO: child 'zrk_tqb2' (ZRK_TQB2_UVO) was not created"},
    };
    for (const FailingTree& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            makeTop({}, *c.types);
            // Reached when construction did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& error) {
            // Compares the full text, so a second error appended to the first would fail as well.
            EXPECT_STREQ(error.what(), c.message);
        }
        // Counted after the exception has unwound the half-built top. When cpu0 fails,
        // cpu_busdecoder has already been created, so this checks that the earlier children and
        // the factories go away too.
        EXPECT_EQ(liveDoubles(), 0);
    }
}

}  // namespace
