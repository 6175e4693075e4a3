// The top's factory over the platform's types, with the processor-model
// library beside the program: its own entry, the order of the entries, the
// lists its filters publish for cpu0, the board, the attribution unit and
// the dividers, the constants it names for the hidden parameters, and the
// records found by walking to one instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "bus/bridge/idau_factory.h"
#include "debug/core/factory_handle.h"
#include "debug/core/qedi_target_records.h"
#include "framework/generated/published_parameter.h"
#include "platform/processor_factory.h"
#include "platform/top/top_factory.h"
#include "rvx/rvx_fixed_parameters.h"
#include "tests/platform/parameter_records.h"

namespace {

using namespace platform_test;

// Reads the lists the factory publishes, without instantiating a component. GoogleTest builds a
// new fixture for each test, so every test starts with its own factory.
class TopFactory : public ::testing::Test {
protected:
    // Throws on an unknown path, which GoogleTest reports as a failure of the running test. The
    // helpers below can therefore use the reference without a check of their own.
    const loom::ComponentInstanceInfo& entry(const std::string& path) {
        const loom::ComponentInstanceInfo* found = factory->findEntry(path);
        if (!found) throw std::runtime_error("no entry '" + path + "'");
        return *found;
    }
    // Keeps the published order, and holds the names of visible parameters only: one hidden by a
    // filter is simply not in the list.
    std::vector<std::string> names(const std::string& path) {
        std::vector<std::string> list;
        const loom::ComponentInstanceInfo& e = entry(path);
        for (uint32_t i = 0; i < e.parameterCount; ++i) list.push_back(e.parameterInfos[i].name);
        return list;
    }
    // Returns null when the parameter is hidden or does not exist; the two look the same from
    // here. The pointer refers to the entry's own records, so the caller must not free it.
    const quorix::QEDIParameterInfo_t* record(const std::string& path, const std::string& name) {
        const loom::ComponentInstanceInfo& e = entry(path);
        for (uint32_t i = 0; i < e.parameterCount; ++i) {
            if (name == e.parameterInfos[i].name) return &e.parameterInfos[i];
        }
        return nullptr;
    }
    static bool contains(const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }

    loom::FactoryHandle factory{new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()};
};

TEST_F(TopFactory, OwnEntryFirstWithTheTwoFlags) {
    const loom::ComponentInstanceInfo& own = *factory->getEntry(0);
    EXPECT_EQ(own.instancePath, "");
    EXPECT_STREQ(own.targetInfo->targetName, "ZRK_TQB2_Tessel_Z44_UVO");
    EXPECT_STREQ(own.targetInfo->version, "1.0");
    EXPECT_STREQ(own.targetInfo->description, "");
    EXPECT_STREQ(own.targetInfo->classification, "");
    ASSERT_EQ(own.parameterCount, 2u);
    // The ids are the ones the top's parameter functions accept, and the default is published both
    // as the number 0 and as the text "false".
    expectRecord(own.parameterInfos[0], {"NSC_CFG_0", 0x10000000, kBool, kMin, kMax, 0, "false",
                                         "Whether 0x10000000..0x1FFFFFFF is non-secure-callable"});
    expectRecord(own.parameterInfos[1], {"NSC_CFG_1", 0x10000001, kBool, kMin, kMax, 0, "false",
                                         "Whether 0x30000000..0x3FFFFFFF is non-secure-callable"});
}

TEST_F(TopFactory, ChildrenFollowInChildOrderWithoutTheDecoderAndTheMasterClock) {
    std::vector<std::string> top;
    bool boardSubtreeFollowsBoard = true;
    // Starts at 1 because entry 0 is the top itself, with an empty path.
    for (uint32_t i = 1; i < factory->getNumberOfEntries(); ++i) {
        const std::string path = factory->getEntry(i)->instancePath;
        // Without a dot, find gives npos and substr returns the whole path, so "cpu0" stays "cpu0"
        // and "zrk_tqb2.hlx200" becomes "zrk_tqb2".
        const std::string first = path.substr(0, path.find('.'));
        // Adds a name only when it differs from the previous one. A child's consecutive entries
        // collapse into one name, while a subtree interrupted by another child would make its name
        // appear twice and fail the comparison below.
        if (top.empty() || top.back() != first) top.push_back(first);
        // Nested paths are expected under the board alone; a dotted path below another child
        // clears the flag.
        if (path.find('.') != std::string::npos && first != "zrk_tqb2") boardSubtreeFollowsBoard = false;
    }
    EXPECT_EQ(top, (std::vector<std::string>{"cpu0", "cpu1", "zrk_tqb2", "idau", "clk25Mhz", "clk25khz"}));
    EXPECT_TRUE(boardSubtreeFollowsBoard);
    EXPECT_NE(factory->findEntry("zrk_tqb2.hlx200"), nullptr);
}

TEST_F(TopFactory, ProcessorsShowTheOverriddenVectorTableAndHideWhatTheTopFixes) {
    // The processor's own unfiltered factory supplies the id to expect: the top's filter replaces
    // the default of INITSVTOR but must keep its id.
    loom::FactoryHandle core(createProcessorFactory());
    const loom::ComponentInstanceInfo& own = *core->getEntry(0);
    uint32_t coreId = 0;
    for (uint32_t i = 0; i < own.parameterCount; ++i) {
        if (std::string(own.parameterInfos[i].name) == "INITSVTOR") coreId = own.parameterInfos[i].id;
    }
    for (const char* cpu : {"cpu0", "cpu1"}) {
        SCOPED_TRACE(cpu);
        const quorix::QEDIParameterInfo_t* initsvtor = record(cpu, "INITSVTOR");
        ASSERT_NE(initsvtor, nullptr);
        // The published default 0x10000000 is the value a processor receives as 268435456 when
        // nothing is set.
        expectRecord(*initsvtor, {"INITSVTOR", coreId, kInt, 0, 0xFFFFFF80, 0x10000000, "0x10000000",
                                  "Secure vector-table offset at reset"});
        // NUMIRQ and master_id are hidden because the top overwrites whatever is given for them.
        // SAU stays listed, since a given value for it is kept.
        EXPECT_FALSE(contains(names(cpu), "NUMIRQ"));
        EXPECT_FALSE(contains(names(cpu), "master_id"));
        EXPECT_TRUE(contains(names(cpu), "SAU"));
    }
}

TEST_F(TopFactory, TheBoardShowsGatingOffAndHidesWhatTheTopPasses) {
    const quorix::QEDIParameterInfo_t* gating = record("zrk_tqb2", "DISABLE_GATING");
    ASSERT_NE(gating, nullptr);
    // The default is published twice, as text and as a number, and the two must agree.
    EXPECT_STREQ(gating->defaultString, "false");
    EXPECT_EQ(gating->defaultValue, 0);
    // A setting for one of these would have no effect, as the top writes its own value over it;
    // platform_type passes through and so stays visible.
    for (const char* hidden : {"NSC_CFG_0", "NSC_CFG_1", "SCC_ID.AN", "cpu_name"})
        EXPECT_FALSE(contains(names("zrk_tqb2"), hidden)) << hidden;
    EXPECT_TRUE(contains(names("zrk_tqb2"), "platform_type"));
}

TEST_F(TopFactory, TheAttributionUnitHidesTheEighteenRegionsOnly) {
    const std::vector<std::string> listed = names("idau");
    // 75 is 18 regions times 4 keys (BADDR, LADDR, ENABLE, NSC) plus the EXEMPT of regions 14, 15
    // and 16. NUM_IDAU_REGION is not subtracted because it remains published.
    EXPECT_EQ(listed.size(), qfx::getIDAUFactoryInfo().parameterCount - 75);
    const quorix::QEDIParameterInfo_t* count = record("idau", "NUM_IDAU_REGION");
    ASSERT_NE(count, nullptr);
    // Takes the id from the unit's first record, so this relies on NUM_IDAU_REGION being first in
    // the unit's own list. The default shown is the top's 18.
    expectRecord(*count, {"NUM_IDAU_REGION", qfx::getIDAUFactoryInfo().parameterInfos[0].id, kInt, kMin, kMax,
                          18, "18", ""});
    // Only regions 14 to 16 have an EXEMPT entry in the filter: the unit's
    // own EXEMPT of the other regions stays published.
    const std::pair<const char*, bool> cases[] = {
        {"IDAU_REGION0.BADDR", false},   {"IDAU_REGION1.NSC", false},    {"IDAU_REGION17.LADDR", false},
        {"IDAU_REGION14.EXEMPT", false}, {"IDAU_REGION0.EXEMPT", true},  {"IDAU_REGION17.EXEMPT", true},
        {"IDAU_REGION18.BADDR", true},   {"IDAU_REGION18.EXEMPT", true}, {"IDAU_REGION255.NSC", true},
    };
    // The cases sit on both sides of the boundary: region 17 is the last whose address keys are
    // hidden, and region 18 is the first left untouched.
    for (const auto& [name, shown] : cases) EXPECT_EQ(contains(listed, name), shown) << name;
}

TEST_F(TopFactory, TheDividersHideTheirRates) {
    // Both rate parameters are fixed by the top, for instance 25000 and 1 for clk25khz, so neither
    // may be offered as a setting.
    for (const char* divider : {"clk25Mhz", "clk25khz"}) {
        EXPECT_FALSE(contains(names(divider), "mul")) << divider;
        EXPECT_FALSE(contains(names(divider), "div")) << divider;
    }
}

TEST_F(TopFactory, NamesTheConstantOfEachHiddenParameter) {
    // Casting to a reference throws std::bad_cast if the factory does not implement this
    // interface, which fails the test before any lookup.
    const auto& fixed = dynamic_cast<const rvx::rvx_fixed_parameters&>(*factory);
    // The texts are the same ones the children receive at construction, in decimal: region 3's
    // base 0x30000000 is named as 805306368.
    const std::pair<const char*, const char*> cases[] = {
        {"cpu0.NUMIRQ", "232"},
        {"cpu1.NUMIRQ", "64"},
        {"cpu0.master_id", "0"},
        {"cpu1.master_id", "1"},
        {"clk25Mhz.mul", "25000000"},
        {"clk25khz.mul", "25000"},
        {"clk25khz.div", "1"},
        {"zrk_tqb2.SCC_ID.AN", "494"},
        {"zrk_tqb2.cpu_name", "Tessel-Z44 TQB2"},
        {"idau.IDAU_REGION3.BADDR", "805306368"},
        {"idau.IDAU_REGION14.EXEMPT", "1"},
    };
    for (const auto& [path, value] : cases) {
        ASSERT_NE(fixed.fixed_parameter_value(path), nullptr) << path;
        EXPECT_STREQ(fixed.fixed_parameter_value(path), value) << path;
    }
    // Settable, following the top's own flags, or no parameter at all.
    for (const char* other : {"cpu0.SAU", "NSC_CFG_0", "zrk_tqb2.NSC_CFG_0", "idau.IDAU_REGION1.NSC", "cpu0",
                              "cpu2.NUMIRQ", "cpu0.NUMIRQ.x", "cpu0.NUMIRQ2", "cpu0NUMIRQ", ""})
        EXPECT_EQ(fixed.fixed_parameter_value(other), nullptr) << other;
}

// Every field a reader sees: numbers, and texts up to their end.
auto fieldsOf(const quorix::QEDIParameterInfo_t& r) {
    // Turning the texts into std::string makes the tuples compare contents; raw character pointers
    // would compare addresses, which differ between two factories.
    return std::make_tuple(r.id, std::string(r.name), r.dataType, std::string(r.description), r.isRunTime,
                           r.minValue, r.maxValue, r.defaultValue, std::string(r.defaultString));
}

// A setting is checked by walking from a fresh factory to its instance: every
// record it finds is the one the whole list publishes, field by field, and
// what the list hides or lacks is not found.
TEST(TopFactoryWalk, FindsEachPublishedRecordAsTheListHasIt) {
    // Two factories, so the walk cannot lean on entries the other one produced while listing: this
    // test never asks the walked factory for an entry by index.
    loom::FactoryHandle listed{new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()};
    loom::FactoryHandle walked{new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()};
    uint32_t compared = 0;
    for (uint32_t i = 0; i < listed->getNumberOfEntries(); ++i) {
        const loom::ComponentInstanceInfo& entry = *listed->getEntry(i);
        for (uint32_t p = 0; p < entry.parameterCount; ++p) {
            const quorix::QEDIParameterInfo_t& record = entry.parameterInfos[p];
            // The top's own entry has an empty path, so its parameters are addressed without a
            // dot, as in "NSC_CFG_0"; others read like "cpu0.SAU".
            const std::string path =
                entry.instancePath.empty() ? record.name : entry.instancePath + "." + record.name;
            const auto found = ZRK_TQB2_Tessel_Z44_UVO_NMS::findPublishedParameter(*walked, path);
            // Fatal on failure, because the result is dereferenced on the next line.
            ASSERT_TRUE(found) << path;
            EXPECT_EQ(fieldsOf(*found), fieldsOf(record)) << path;
            ++compared;
        }
    }
    // Guards against passing for lack of data: with an empty or much shortened list the loops
    // above would find nothing to complain about.
    EXPECT_GT(compared, 1500u);
    // Covers parameters the filters hide, an unknown child, and malformed paths: no name after the
    // dot, a leading dot, a part too many, a bare prefix of a real name, and the empty path.
    for (const char* absent : {"cpu0.NUMIRQ", "idau.IDAU_REGION3.BADDR", "clk25khz.div", "zrk_tqb2.cpu_name",
                               "cpu2.SAU", "cpu0", "cpu0.", ".cpu0.SAU", "cpu0.SAU.x", "NSC_CFG_", ""})
        EXPECT_FALSE(ZRK_TQB2_Tessel_Z44_UVO_NMS::findPublishedParameter(*walked, absent)) << absent;
}

}  // namespace
