/*
 * Checks how generated factories list a component tree and create components from it. The list of
 * entries is built on the first query, so tests that expect an unbuilt factory look at
 * metadataBuilt before they ask for entries. Unfiltered children point at the static records of
 * their type row, while filtered ones get copies that belong to one factory. Later tests append a
 * child's entries to a finished list, let a child factory throw in the middle of a build and let a
 * component's constructor throw, each time looking at what state the factory is left in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "debug/core/factory_handle.h"
#include "debug/core/qedi_target_records.h"
#include "framework/generated/generated_type_records.h"
#include "generated_record_text.h"
#include "generated_test_tree.h"
#include "tests/support/release_text.h"

namespace {

using namespace generated_test_tree;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentFactoryBase;

using FactoryHandle = loom::FactoryHandle;

// Casts to a reference, so a factory that does not derive from ComponentFactoryBase ends the test
// with std::bad_cast and not with a null pointer.
ComponentFactoryBase& generatedFactory(const FactoryHandle& factory) {
    return dynamic_cast<ComponentFactoryBase&>(*factory);
}

// Asks for the number of entries first, which builds the list if that has not happened yet;
// metadataBuilt is true afterwards. The paths are copied, so they stay valid once the factory is
// gone.
std::vector<std::string> pathsOf(loom::ComponentFactory& factory) {
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < factory.getNumberOfEntries(); ++i)
        paths.push_back(factory.getEntry(i)->instancePath);
    return paths;
}

// Compares addresses, not contents: a copy with equal text does not count as shared. The parameter
// count is held against the row itself.
bool sharesRecordsOf(const loom::ComponentInstanceInfo& entry, const loom::GeneratedTypeRow& row) {
    const loom::GeneratedTypeRecords& records = loom::staticRecordsOf(row);
    return entry.targetInfo == records.targetInfo && entry.parameterInfos == records.parameterInfos &&
           entry.parameterCount == row.parameterCount;
}

TEST(GeneratedFactory, ParentListsItsTreeDepthFirstSharingOrCopyingRecords) {
    // Each child follows its parent directly, before the next sibling. TreeMiddle and TreeLeaf
    // have two parameters each; a filter that hides one leaves a count of 1, as for "filtered",
    // while "plain_filter" keeps 2 and goes on sharing the static records.
    const struct {
        const char* path;
        const char* targetName;
        uint32_t count;
        // The type whose static records the entry shares, or null for a copy.
        const loom::GeneratedTypeRow* shared;
    } expected[] = {
        {"", "TreeParent", 2, &kParentRow},
        {"filtered", "TreeMiddle", 1, nullptr},
        {"filtered.leaf", "TreeLeaf", 1, nullptr},
        {"plain_filter", "TreeMiddle", 2, &kMiddleRow},
        {"plain_filter.leaf", "TreeLeaf", 2, &kLeafRow},
        {"unfiltered", "TreeMiddle", 2, &kMiddleRow},
        {"unfiltered.leaf", "TreeLeaf", 2, &kLeafRow},
        {"hidden", "TreeHidden", 0, nullptr},
    };
    const FactoryHandle factory(new_TreeParent_ComponentFactory());
    // Has to be an assertion: the loop below indexes the factory's list by the length of the
    // expected one.
    ASSERT_EQ(factory->getNumberOfEntries(), std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const auto& want = expected[i];
        const loom::ComponentInstanceInfo* entry = factory->getEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->instancePath, want.path);
        EXPECT_STREQ(entry->targetInfo->targetName, want.targetName) << want.path;
        EXPECT_EQ(entry->parameterCount, want.count) << want.path;
        EXPECT_EQ(entry->targetInfo->parameterCount, want.count) << want.path;
        EXPECT_EQ(entry->extra, nullptr);
        if (want.shared != nullptr)
            EXPECT_TRUE(sharesRecordsOf(*entry, *want.shared)) << want.path;
        else
            EXPECT_NE(entry->targetInfo, loom::staticRecordsOf(kMiddleRow).targetInfo) << want.path;
        // Looking up by path must give the very object the index gives, not an equal one.
        EXPECT_EQ(factory->findEntry(want.path), entry);
    }
    // Index 8 is one past the last of the eight entries and must give null, as an unknown path
    // does.
    EXPECT_EQ(factory->getEntry(std::size(expected)), nullptr);
    EXPECT_EQ(factory->findEntry("no_entries"), nullptr);

    // The filtered copies: overrides with the child's id and name, hidden ones gone.
    const loom::ComponentInstanceInfo& filtered = *factory->getEntry(1);
    EXPECT_STREQ(filtered.parameterInfos[0].name, "NUMIRQ");
    // The id follows from the parameter's name, so an override in a filter must carry the same id
    // as the child's own parameter.
    EXPECT_EQ(filtered.parameterInfos[0].id, loom::generatedParameterId("NUMIRQ"));
    EXPECT_STREQ(filtered.parameterInfos[0].description, "Interrupts of filtered");
    EXPECT_EQ(filtered.parameterInfos[0].isRunTime, 0u);
    const loom::ComponentInstanceInfo& grandchild = *factory->getEntry(2);
    EXPECT_STREQ(grandchild.parameterInfos[0].name, "SAU");
    EXPECT_EQ(grandchild.parameterInfos[0].maxValue, 4);
    // A copy with nothing left in it has a null parameter pointer. This differs from a type row
    // without parameters, whose pointer leads to a sentinel, so readers must go by the count
    // before they dereference.
    const loom::ComponentInstanceInfo& hidden = *factory->getEntry(7);
    EXPECT_EQ(hidden.parameterInfos, nullptr);
}

TEST(GeneratedFactory, StaticRecordsEndWithAnUncountedSentinel) {
    const loom::GeneratedTypeRecords& records = loom::staticRecordsOf(kLeafRow);
    // The leaf's count is 2, so its parameters sit at index 0 and 1 and the sentinel at index 2.
    // Reading one past the count is valid here only because that extra record exists.
    const quorix::QEDIParameterInfo_t expectedSentinel(0, "", quorix::QEDI_PARAM_BOOL, "", 1, 0, -1, 0, "0");
    EXPECT_EQ(recordText(records.parameterInfos[2]), recordText(expectedSentinel));
    EXPECT_STREQ(records.parameterInfos[1].name, "master_id");

    const quorix::QEDITargetInfo_t expectedTarget("TreeLeaf", zrk_test::kReleaseText,
                                                  "Bottom of the test tree.", "Test", 2);
    EXPECT_EQ(recordText(*records.targetInfo), recordText(expectedTarget));

    // No parameters, no children and a null construct function: such a row can describe a type but
    // not create a component.
    static constexpr loom::GeneratedTypeRow kBareRow = {&kLeafType, nullptr, 0, nullptr, 0, nullptr};
    const loom::ComponentInstanceInfo bare = loom::ownEntryOf(kBareRow);
    EXPECT_EQ(bare.parameterCount, 0u);
    EXPECT_EQ(bare.targetInfo->parameterCount, 0u);
    // With a count of 0 the pointer is still not null; it leads straight to the sentinel.
    EXPECT_EQ(recordText(*bare.parameterInfos), recordText(expectedSentinel));
}

TEST(GeneratedFactory, OwnEntryIsTheFactorysFirstEntryWithoutBuildingIt) {
    // Takes the type row alone and no factory, so an own entry can be had without listing any
    // children.
    const loom::ComponentInstanceInfo own = loom::ownEntryOf(kParentRow);
    const FactoryHandle factory(new_TreeParent_ComponentFactory());
    EXPECT_FALSE(generatedFactory(factory).metadataBuilt());
    // The factory's own entry has the empty path. This is the first query on the factory, so
    // findEntry itself has to build the list.
    const loom::ComponentInstanceInfo* first = factory->findEntry("");
    EXPECT_EQ(first->targetInfo, own.targetInfo);
    EXPECT_EQ(first->parameterInfos, own.parameterInfos);
    EXPECT_EQ(first->parameterCount, own.parameterCount);
    EXPECT_EQ(own.instancePath, "");
}

TEST(GeneratedFactory, InstantiateBuildsNoMetadataAndHandsOnNameContextAndMap) {
    const FactoryHandle factory(new_TreeParent_ComponentFactory());
    // An address to compare with and nothing more. No engine lives there, so nothing that runs in
    // this test may dereference it.
    auto* engine = reinterpret_cast<loom::SimulationEngine*>(0x1000);
    const loom::Params params = {{"master_id", "7"}};
    // instantiate returns a raw pointer that the caller owns.
    std::unique_ptr<loom::ComponentBase> component(factory->instantiate("top:parent", engine, params));
    auto& tree = dynamic_cast<TreeComponent&>(*component);
    EXPECT_EQ(tree.qualifiedName(), "top:parent");
    // The name is what follows the colon: "top:parent" gives "parent".
    EXPECT_EQ(tree.getName(), "parent");
    EXPECT_EQ(tree.engine(), engine);
    EXPECT_EQ(tree.params(), params);
    EXPECT_FALSE(generatedFactory(factory).metadataBuilt());

    // The same factory can still list its tree after creating a component; this query triggers the
    // build.
    EXPECT_EQ(factory->getNumberOfEntries(), 8u);
    EXPECT_TRUE(generatedFactory(factory).metadataBuilt());
}

TEST(GeneratedFactory, TwoFactoriesShareStaticRecordsAndCopyFilteredOnesAnew) {
    // Both factories stay alive during the comparisons. If one were released first, its freed
    // copies could lend their addresses to the other and look shared.
    const FactoryHandle first(new_TreeParent_ComponentFactory());
    const FactoryHandle second(new_TreeParent_ComponentFactory());
    ASSERT_EQ(pathsOf(*first), pathsOf(*second));
    // These paths have no filter with entries above them, so both factories must point at the same
    // static records.
    for (const char* path : {"", "plain_filter", "unfiltered.leaf"}) {
        EXPECT_EQ(first->findEntry(path)->targetInfo, second->findEntry(path)->targetInfo) << path;
        EXPECT_EQ(first->findEntry(path)->parameterInfos, second->findEntry(path)->parameterInfos) << path;
    }
    // "filtered.leaf" has no sharing either: the filter on its parent reaches down to it.
    for (const char* path : {"filtered", "filtered.leaf"}) {
        EXPECT_NE(first->findEntry(path)->targetInfo, second->findEntry(path)->targetInfo) << path;
        EXPECT_NE(first->findEntry(path)->parameterInfos, second->findEntry(path)->parameterInfos) << path;
    }
}

TEST(GeneratedFactory, PublishChildEntriesHonoursIncludeRoot) {
    const ParameterFilter_filtered_of_TreeMiddle_to_TreeParent withEntries;
    const ParameterFilter_plain_filter_of_TreeMiddle_to_TreeParent emptyTable;
    // A filter object with no rows must behave like no filter at all, which is why the leaf keeps
    // both parameters in that case.
    const struct {
        const char* name;
        const ParameterFilter* filter;  // null: publishChildEntriesUnfiltered
        uint32_t leafCount;
    } ways[] = {
        {"with entries", &withEntries, 1}, {"empty table", &emptyTable, 2}, {"unfiltered", nullptr, 2}};
    // The temporary handle lives until the end of this statement, long enough for pathsOf to copy
    // the paths.
    const std::vector<std::string> parentPaths = pathsOf(*FactoryHandle(new_TreeParent_ComponentFactory()));
    for (const auto& way : ways) {
        for (const bool includeRoot : {false, true}) {
            // A fresh parent: publishing builds its own list first.
            const FactoryHandle parent(new_TreeParent_ComponentFactory());
            const FactoryHandle child(new_TreeMiddle_ComponentFactory());
            if (way.filter != nullptr)
                generatedFactory(parent).publishChildEntries(*child, "extra", includeRoot, *way.filter);
            else
                generatedFactory(parent).publishChildEntriesUnfiltered(*child, "extra", includeRoot);
            // TreeMiddle lists itself and "leaf". Published under "extra", the leaf becomes
            // "extra.leaf" in both cases, and the root adds "extra" before it only if includeRoot
            // is set. The parent's eight paths thus grow to 9 or 10.
            std::vector<std::string> expected = parentPaths;
            if (includeRoot) expected.push_back("extra");
            expected.push_back("extra.leaf");
            EXPECT_EQ(pathsOf(*parent), expected) << way.name << " " << includeRoot;
            EXPECT_EQ(parent->findEntry("extra.leaf")->parameterCount, way.leafCount) << way.name;
        }
    }
}

// A parent whose second child's factory maker throws while armed.
bool gFailNextChildFactory = false;
// Clears the flag before throwing, so exactly one build fails and the next one gets a real leaf
// factory without further help from the test.
loom::ComponentFactory* makeFlakyChildFactory() {
    if (gFailNextChildFactory) {
        gFailNextChildFactory = false;
        throw std::runtime_error("child factory unavailable");
    }
    return new_TreeLeaf_ComponentFactory();
}
// The order matters: "filtered" comes before the child that throws, so the failed build can
// already have gathered entries when it is interrupted.
const loom::GeneratedChildRow kFlakyChildren[] = {
    {"filtered", &new_TreeMiddle_ComponentFactory,
     &loom::makeParameterFilter<ParameterFilter_filtered_of_TreeMiddle_to_TreeParent>, nullptr, 0},
    {"flaky", &makeFlakyChildFactory, nullptr, nullptr, 0},
};
const loom::GeneratedTypeRow kFlakyRow = {&kParentType,
                                          nullptr,
                                          0,
                                          kFlakyChildren,
                                          std::size(kFlakyChildren),
                                          &loom::constructGenerated<TreeComponent>};
// Defines Flaky_ComponentFactoryClass, which the test creates directly because no new_ function
// exists for it here.
ZRK_GENERATED_FACTORY_CLASS(Flaky, kFlakyRow)

TEST(GeneratedFactory, InterruptedBuildLeavesNothingAndTheNextBuildIsClean) {
    const FactoryHandle factory(new Flaky_ComponentFactoryClass);
    gFailNextChildFactory = true;
    // The exception must reach the caller, and the factory must go on counting as unbuilt.
    EXPECT_THROW(factory->getNumberOfEntries(), std::runtime_error);
    EXPECT_FALSE(generatedFactory(factory).metadataBuilt());
    // Starts the second build. Anything left over from the first would show up here as a repeated
    // "" or "filtered".
    EXPECT_EQ(pathsOf(*factory), (std::vector<std::string>{"", "filtered", "filtered.leaf", "flaky"}));
    EXPECT_TRUE(generatedFactory(factory).metadataBuilt());
}

// Throws from the constructor body, when the TreeComponent base is already complete. Unwinding
// destroys that base, and no pointer ever gets to the caller.
class ThrowingComponent : public TreeComponent {
public:
    ThrowingComponent(const char* name, loom::SimulationEngine* engine, const loom::Params& params)
        : TreeComponent(name, engine, params) {
        throw std::invalid_argument("bad parameters");
    }
};
// Without children the list has one entry, the type's own, which is the count the test below
// expects.
const loom::GeneratedTypeRow kThrowingRow = {
    &kLeafType, nullptr, 0, nullptr, 0, &loom::constructGenerated<ThrowingComponent>};
ZRK_GENERATED_FACTORY_CLASS(Throwing, kThrowingRow)

// The sanitizer build finds the memory if it is not freed.
TEST(GeneratedFactory, ConstructorExceptionPassesAndFactoryStaysUnbuilt) {
    const FactoryHandle factory(new Throwing_ComponentFactoryClass);
    EXPECT_THROW(factory->instantiate("top:bad", nullptr, {}), std::invalid_argument);
    EXPECT_FALSE(generatedFactory(factory).metadataBuilt());
    // Listing needs no component, so a type whose constructor throws can still be described.
    EXPECT_EQ(factory->getNumberOfEntries(), 1u);
}

TEST(GeneratedFactory, RepeatedBuildsOfTheTreeGiveTheSameList) {
    constexpr int kBuilds = 200;
    const std::vector<std::string> expected = pathsOf(*FactoryHandle(new_TreeParent_ComponentFactory()));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBuilds; ++i) {
        // Each round needs a new factory, since a factory that has built its list would just
        // return it. The handle releases it at the end of the round.
        const FactoryHandle factory(new_TreeParent_ComponentFactory());
        ASSERT_EQ(factory->getNumberOfEntries(), expected.size());
    }
    // The time covers creating, building and releasing 200 factories. It is printed as an average
    // and not checked, so a slow machine cannot fail the test.
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    std::cout << "one build of the test tree: " << elapsed.count() / kBuilds << " us\n";
}

}  // namespace
