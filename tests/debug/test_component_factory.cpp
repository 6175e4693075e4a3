// Factory entry lists of a small fake component tree, entry lookup, and
// instantiation through the parameter log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "debug/core/basic_component_factory.h"
#include "debug/core/params_logger.h"

namespace {

// Builds small factory trees from three constant type records and checks the flat entry list that
// results. A RecordingFactory enters its own type under the empty path, and
// addSubcomponentInstances() then adds a child's entries to the parent below a given name, so a
// child must be filled before it is published. Entries point at the records, which lets the tests
// recognise a type by its address. The last tests call instantiateComponent(), which logs the
// parameters if the environment asks for it and then calls instantiate().
const quorix::QEDITargetInfo_t kLeafInfo("Leaf", "1.0", "a leaf", "Peripheral", 1);
const quorix::QEDITargetInfo_t kMidInfo("Mid", "1.0", "two leaves", "Other", 0);
const quorix::QEDITargetInfo_t kTopInfo("Top", "1.0", "the top", "System", 0);
// The second element is the zero end record; the tests pass a count of 1, which leaves it out.
const quorix::QEDIParameterInfo_t kLeafParameters[2] = {
    {0, "width", quorix::QEDI_PARAM_INT, "", 0, 1, 64, 8, ""}, {}};

class RecordingFactory : public loom::BasicComponentFactory {
public:
    // The factory's own type becomes entry 0 with the empty path. The local entry is gone when the
    // constructor returns, but the records it points to must outlive the factory; the constants
    // above do.
    explicit RecordingFactory(const quorix::QEDITargetInfo_t& info, uint32_t parameterCount = 0,
                              const quorix::QEDIParameterInfo_t* parameters = nullptr) {
        loom::ComponentInstanceInfo own;
        own.targetInfo = &info;
        own.parameterCount = parameterCount;
        own.parameterInfos = parameters;
        addInstanceInfo(own, "");
    }
    RecordingFactory() = default;  // a factory without entries

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const loom::Params&) override {
        // The name is recorded before the possible throw, so a failing attempt is listed as well.
        instantiatedNames.push_back(name);
        if (failInstantiation) throw std::runtime_error("constructor failed");
        return nullptr;
    }

    std::vector<std::string> instantiatedNames;
    bool failInstantiation = false;
};

// States three entries but holds only its own.
class OverstatingFactory : public RecordingFactory {
public:
    explicit OverstatingFactory(const quorix::QEDITargetInfo_t& info) : RecordingFactory(info) {}
    uint32_t getNumberOfEntries() override { return 3; }
    // Indices 1 and 2 yield null although the count says 3, so a loop that relies on the count
    // alone would dereference null.
    const loom::ComponentInstanceInfo* getEntry(uint32_t index) override {
        return index == 0 ? RecordingFactory::getEntry(0) : nullptr;
    }
};

// Dereferences each entry unchecked, so it suits only factories whose stated count matches the
// entries they hold; an OverstatingFactory must not be passed in directly.
std::vector<std::string> pathsOf(loom::ComponentFactory& factory) {
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < factory.getNumberOfEntries(); ++i)
        paths.push_back(factory.getEntry(i)->instancePath);
    return paths;
}

// Mid has leaves "x" and "y"; Top has Mid as "a" and "b" (the latter through
// a publication without its root) and a Leaf "c".
void buildMid(RecordingFactory& mid) {
    // Each leaf is released right after it was published, so the entries in mid must not depend on
    // the leaf factory still existing. Including the root matters here: a leaf has no other entry.
    for (const char* name : {"x", "y"}) {
        auto* leaf = new RecordingFactory(kLeafInfo, 1, kLeafParameters);
        mid.addSubcomponentInstances(*leaf, name, true);
        leaf->release();
    }
}

TEST(BasicComponentFactory, FakeTreeListsDottedPathsDepthFirst) {
    RecordingFactory top(kTopInfo);
    // Each mid is destroyed at the end of its round, yet its entries must remain usable in top.
    // Without the root, Mid's entry with the empty path is left out, while "x" still becomes
    // "b.x".
    for (auto [name, includeRoot] : {std::pair{"a", true}, std::pair{"b", false}}) {
        RecordingFactory mid(kMidInfo);
        buildMid(mid);
        top.addSubcomponentInstances(mid, name, includeRoot);
    }
    RecordingFactory leaf(kLeafInfo, 1, kLeafParameters);
    top.addSubcomponentInstances(leaf, "c", true);
    // A factory without entries adds nothing even when its root is asked for, so no "d" appears in
    // the list.
    RecordingFactory empty;
    top.addSubcomponentInstances(empty, "d", true);

    // A child's empty path becomes the bare instance name, any other path is joined with a dot: ""
    // under "a" gives "a", "x" gives "a.x". Entries keep the order in which they were published.
    EXPECT_EQ(pathsOf(top), (std::vector<std::string>{"", "a", "a.x", "a.y", "b.x", "b.y", "c"}));
    const loom::ComponentInstanceInfo* ax = top.findEntry("a.x");
    ASSERT_NE(ax, nullptr);
    EXPECT_EQ(ax->targetInfo, &kLeafInfo) << "records are shared, not copied";
    EXPECT_EQ(ax->parameterInfos, kLeafParameters);
    EXPECT_EQ(ax->parameterCount, 1u);
    EXPECT_EQ(ax->extra, nullptr);
    EXPECT_EQ(top.findEntry("a")->targetInfo, &kMidInfo);
}

TEST(BasicComponentFactory, InstanceNameWithDotsIsUsedUnchanged) {
    RecordingFactory mid(kMidInfo);
    buildMid(mid);
    RecordingFactory top(kTopInfo);
    top.addSubcomponentInstances(mid, "sub.sys", true);
    EXPECT_EQ(pathsOf(top), (std::vector<std::string>{"", "sub.sys", "sub.sys.x", "sub.sys.y"}));
}

TEST(BasicComponentFactory, AddInstanceInfoReplacesTheEntrysOwnPath) {
    RecordingFactory factory;
    loom::ComponentInstanceInfo entry;
    entry.targetInfo = &kLeafInfo;
    // The path passed to addInstanceInfo() wins over the one in the entry, so "z" must not
    // survive.
    entry.instancePath = "z";
    factory.addInstanceInfo(entry, "");
    ASSERT_EQ(factory.getNumberOfEntries(), 1u);
    EXPECT_EQ(factory.getEntry(0)->instancePath, "");
}

TEST(BasicComponentFactory, LookupIsExactAndReturnsTheFirstOfEqualPaths) {
    RecordingFactory factory(kTopInfo);
    loom::ComponentInstanceInfo first;
    first.targetInfo = &kLeafInfo;
    loom::ComponentInstanceInfo second;
    second.targetInfo = &kMidInfo;
    // Equal paths are accepted and both entries are kept; the lookup returns the one added first,
    // here the leaf record.
    factory.addInstanceInfo(first, "Uart");
    factory.addInstanceInfo(second, "Uart");

    EXPECT_EQ(factory.findEntry("")->targetInfo, &kTopInfo);
    EXPECT_EQ(factory.findEntry("Uart")->targetInfo, &kLeafInfo);
    EXPECT_EQ(factory.findEntry("uart"), nullptr);
    EXPECT_EQ(factory.findEntry("Uar"), nullptr);
    // A five-character key ending in a zero byte. A comparison as C strings would stop there and
    // wrongly match "Uart".
    EXPECT_EQ(factory.findEntry(std::string("Uart\0", 5)), nullptr);
    EXPECT_EQ(factory.getEntry(factory.getNumberOfEntries()), nullptr);
    // The largest index catches a bounds check that adds one to it, since the sum would wrap to 0.
    EXPECT_EQ(factory.getEntry(0xFFFFFFFFu), nullptr);

    RecordingFactory empty;
    EXPECT_EQ(empty.findEntry(""), nullptr);
    EXPECT_EQ(empty.getEntry(0), nullptr);
}

TEST(BasicComponentFactory, EntriesHandedOutStayValidWhileTheListGrows) {
    RecordingFactory factory(kTopInfo);
    const loom::ComponentInstanceInfo* own = factory.getEntry(0);
    loom::ComponentInstanceInfo entry;
    // A thousand additions would force a plain vector of entries to reallocate and move them; the
    // pointer taken before must still be good.
    for (int i = 0; i < 1000; ++i) factory.addInstanceInfo(entry, "n" + std::to_string(i));
    EXPECT_EQ(own, factory.getEntry(0));
    EXPECT_EQ(own->targetInfo, &kTopInfo);
}

TEST(BasicComponentFactory, PublishingAFactoryIntoItselfTakesTheEntriesPresentAtTheStart) {
    RecordingFactory factory(kTopInfo);
    loom::ComponentInstanceInfo entry;
    factory.addInstanceInfo(entry, "p");
    // The two entries present at the start, "" and "p", become "self" and "self.p". A loop that
    // asked for the count again each time would never finish, as every round adds an entry.
    factory.addSubcomponentInstances(factory, "self", true);
    EXPECT_EQ(pathsOf(factory), (std::vector<std::string>{"", "p", "self", "self.p"}));
}

TEST(BasicComponentFactory, PublishingStopsAtTheFirstEntryAChildDoesNotHave) {
    RecordingFactory top(kTopInfo);
    OverstatingFactory child(kLeafInfo);
    // Index 0 becomes "c"; index 1 is null and ends the publication although three entries were
    // stated.
    top.addSubcomponentInstances(child, "c", true);
    EXPECT_EQ(pathsOf(top), (std::vector<std::string>{"", "c"}));
}

// Environment variables belong to the whole process. Clearing this one on both sides keeps a
// setting from the shell out of the tests and a setting made by one test out of the next.
class InstantiateComponent : public testing::Test {
protected:
    void SetUp() override { unsetenv("GLINTRUN_LOGPARAMS"); }
    void TearDown() override { unsetenv("GLINTRUN_LOGPARAMS"); }
};

TEST_F(InstantiateComponent, WithoutLoggingOnlyInstantiates) {
    RecordingFactory factory(kLeafInfo);
    factory.instantiateComponent("top.board:uart", nullptr, {{"baud", "9600"}});
    EXPECT_EQ(factory.instantiatedNames, (std::vector<std::string>{"top.board:uart"}));
    // The log is shared by the process and may hold other tests' entries, so the test looks for
    // its own instance name instead of expecting an empty log.
    EXPECT_EQ(loom::getGlobalData().entries().count("top.board:uart"), 0u);
}

TEST_F(InstantiateComponent, LogsEveryParameterBeforeAFailingConstructor) {
    setenv("GLINTRUN_LOGPARAMS", "1", 1);
    RecordingFactory factory(kLeafInfo);
    factory.failInstantiation = true;
    // The parameters must be in the log before the constructor runs, so that they are still there
    // when it throws; the exception itself reaches the caller.
    EXPECT_THROW(factory.instantiateComponent("top:timer", nullptr, {{"b", "2"}, {"a", "0x10"}}),
                 std::runtime_error);
    const auto& log = loom::getGlobalData().entries();
    ASSERT_EQ(log.count("top:timer"), 1u);
    // Values are logged as the text that was passed, so "0x10" is not turned into 16. The map
    // orders by name, which makes the order of the arguments irrelevant.
    EXPECT_EQ(log.at("top:timer"), (std::map<std::string, std::string>{{"a", "0x10"}, {"b", "2"}}));
}

}  // namespace
