// How a generated parent builds a filtered child's property map and creates
// the child under "<parent>:<instance>".
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "debug/core/basic_component_factory.h"
#include "debug/core/params_logger.h"
#include "framework/component/component_with_ports.h"
#include "framework/generated/filtered_child.h"

namespace {

using loom::Params;

// Works on its own copy of the row, so the key can differ from the name the row was made with: the
// "SAU" row below becomes "sub.SAU", a parameter one level further down. Only the pointer is
// stored, so the key must outlive the row; a literal does.
constexpr loom::ParameterRow withKey(loom::ParameterRow row, const char* key) {
    row.name = key;
    return row;
}

// The override entries carry a default that applies if the parent was given no value. The
// set-by-parent and forwarded entries are hidden from the user: their defaults, such as 32 for
// NUMIRQ, do not reach the child, and each needs a row in kPassedValues.
constexpr loom::ParameterRow kChildFilterRows[] = {
    loom::overrideEntry(loom::intParameter("INITSVTOR", 0, 0xFFFFFF80, 0x10000000, "0x10000000", false, "")),
    loom::overrideEntry(loom::boolParameter("DISABLE_GATING", true, false, "")),
    loom::overrideEntry(loom::stringParameter("platform_type", "tqb2", false, "")),
    loom::overrideEntry(withKey(loom::intParameter("SAU", 0, 8, 8, "0x8", false, ""), "sub.SAU")),
    loom::setByParentEntry(loom::intParameter("NUMIRQ", 1, 480, 32, "32", false, "")),
    loom::forwardedEntry(loom::boolParameter("NSC_CFG_0", false, false, "")),
    loom::setByParentEntry(loom::intParameter("master_id", 0, 0xFFFFFFFF, 0, "0x0", false, "")),
};
ZRK_PARAMETER_FILTER(ChildFilter, kChildFilterRows)

std::string masterIdFromParent(const Params& parent) {
    // Only the exact text "true" counts, so "1" would give "0". at() throws std::out_of_range if
    // the parent's values lack the key.
    return parent.at("NSC_CFG_1") == "true" ? "1" : "0";
}

// After the key, each row fills exactly one of three places: a fixed text, the name of a parent
// parameter to forward, or a function that works the value out from the parent's values.
const loom::PassedValue kPassedValues[] = {
    {"NUMIRQ", "232", nullptr, nullptr},
    {"NSC_CFG_0", nullptr, "NSC_CFG_0", nullptr},
    {"master_id", nullptr, nullptr, &masterIdFromParent},
};

// Records the name and map it was created with.
class Probe : public loom::ComponentWithPorts {
public:
    // Inside the initializers givenName means the argument, so the base does not read the member
    // before it is set. Both arguments are copied, as the map passed in may not outlive the call.
    Probe(const std::string& givenName, const Params& params)
        : ComponentWithPorts(givenName), givenName(givenName), params(params) {}
    const std::string givenName;
    const Params params;
};

// Counted across both factory classes and set back to 0 by the fixture, so a test can expect
// exactly 1.
int releasedFactories = 0;

class ProbeFactory : public loom::BasicComponentFactory {
public:
    explicit ProbeFactory(bool throws) : throws_(throws) {}
    // Counts before handing on to the base, after which the object may be gone.
    void release() override {
        ++releasedFactories;
        BasicComponentFactory::release();
    }
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const Params& params) override {
        // Throws before a Probe exists, so the factory is the one thing left to release.
        if (throws_) throw std::runtime_error("constructor failed");
        return new Probe(name, params);
    }

private:
    const bool throws_;
};

// A factory of the bare interface, without the basic factory's logging.
class PlainFactory : public loom::ComponentFactory {
public:
    // Deletes itself, so it must come from new and nothing may touch it after release.
    void release() override {
        ++releasedFactories;
        delete this;
    }
    // Has no entries at all: creating a child must not depend on the factory's metadata.
    uint32_t getNumberOfEntries() override { return 0; }
    const loom::ComponentInstanceInfo* getEntry(uint32_t) override { return nullptr; }
    const loom::ComponentInstanceInfo* findEntry(const std::string&) override { return nullptr; }
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine*,
                                     const Params& params) override {
        return new Probe(name, params);
    }
};

loom::ComponentFactory* makeProbeFactory() {
    return new ProbeFactory(false);
}
loom::ComponentFactory* makeThrowingFactory() {
    return new ProbeFactory(true);
}
loom::ComponentFactory* makePlainFactory() {
    return new PlainFactory;
}

// The 3 is the number of rows in kPassedValues and must grow with it; a smaller number cuts off
// the last rows.
const loom::GeneratedChildRow kFilteredChild = {"child", &makeProbeFactory,
                                                &loom::makeParameterFilter<ChildFilter>, kPassedValues, 3};

TEST(FilteredChildProperties, FilterEntriesFillTheChildsMap) {
    const ChildFilter filter;
    struct Case {
        const char* what;
        // Keys as the parent was given them. Those that start with the child's name and a dot are
        // meant for the child.
        Params parentProperties;
        // The parent's own parameter values, which forwarded names and functions read from.
        Params parentValues;
        Params expected;
    };
    // The default 0x10000000 arrives as "268435456" and true as "1", but the forwarded NSC_CFG_0
    // keeps the parent's text "false". In the second case "0x20" is passed on as written and 100
    // stays 100 although the row's maximum is 8. "children.NUMIRQ" and plain "NUMIRQ" do not match
    // the prefix "child.", and the given 5 for NUMIRQ gives way to the parent's 232.
    const Case cases[] = {
        {"nothing given: override defaults as decimal text, the parent's values for hidden entries",
         {},
         {{"NSC_CFG_0", "false"}, {"NSC_CFG_1", "false"}},
         {{"INITSVTOR", "268435456"},
          {"DISABLE_GATING", "1"},
          {"platform_type", "tqb2"},
          {"sub.SAU", "8"},
          {"NUMIRQ", "232"},
          {"NSC_CFG_0", "false"},
          {"master_id", "0"}}},
        {"given values beat override defaults, unclamped; hidden values are replaced",
         {{"child.INITSVTOR", "0x20"},
          {"child.sub.SAU", "100"},
          {"child.NUMIRQ", "5"},
          {"child.NSC_CFG_0", "false"},
          {"child.master_id", "9"},
          {"child.unfiltered", "kept"},
          {"other.DISABLE_GATING", "0"},
          {"children.NUMIRQ", "7"},
          {"NUMIRQ", "8"}},
         {{"NSC_CFG_0", "true"}, {"NSC_CFG_1", "true"}},
         {{"INITSVTOR", "0x20"},
          {"DISABLE_GATING", "1"},
          {"platform_type", "tqb2"},
          {"sub.SAU", "100"},
          {"NUMIRQ", "232"},
          {"NSC_CFG_0", "true"},
          {"master_id", "1"},
          {"unfiltered", "kept"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loom::filteredChildProperties(c.parentProperties, c.parentValues, kFilteredChild, &filter),
                  c.expected)
            << c.what;
    }
}

TEST(FilteredChildProperties, WithoutFilterTheChildGetsItsShareOnly) {
    const Params parent = {{"child.NUMIRQ", "5"}, {"other.SAU", "1"}};
    // The row still passes 232 for NUMIRQ, yet 5 remains: passed values take effect through the
    // filter's hidden entries. The parent's values are empty, so a call of masterIdFromParent
    // would throw here.
    EXPECT_EQ(loom::filteredChildProperties(parent, {}, kFilteredChild, nullptr), (Params{{"NUMIRQ", "5"}}));
}

TEST(FilteredChildProperties, AHiddenEntryWithoutAValueIsAFaultOfTheRows) {
    const ChildFilter filter;
    const loom::PassedValue missingForwarded[] = {
        {"NUMIRQ", "232", nullptr, nullptr},
        {"NSC_CFG_0", nullptr, "NSC_CFG_1", nullptr},
        {"master_id", "0", nullptr, nullptr},
    };
    struct Case {
        loom::GeneratedChildRow child;
        const char* key;
    };
    // The count of 2 in the first row hides the third passed value, master_id. In the second,
    // NSC_CFG_0 asks for NSC_CFG_1, while the parent has just NSC_CFG_0.
    const Case cases[] = {
        // master_id has no passed value.
        {{"cpu0", &makeProbeFactory, nullptr, kPassedValues, 2}, "master_id"},
        // NSC_CFG_0 forwards a parameter the parent does not have.
        {{"cpu1", &makeProbeFactory, nullptr, missingForwarded, 3}, "NSC_CFG_0"},
    };
    for (const Case& c : cases) {
        // Caught by hand because the text matters. std::out_of_range is a std::logic_error too, so
        // a plain failed map lookup would also land here; the message must name both the instance
        // and the key.
        try {
            loom::filteredChildProperties({}, {{"NSC_CFG_0", "false"}}, c.child, &filter);
            ADD_FAILURE() << "no error for " << c.key;
        } catch (const std::logic_error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.child.instanceName), std::string::npos) << text;
            EXPECT_NE(text.find(c.key), std::string::npos) << text;
        }
    }
}

class InstantiateFilteredChild : public testing::Test {
protected:
    InstantiateFilteredChild() { releasedFactories = 0; }
    // The environment belongs to the whole process, so the variable must not stay set for later
    // tests.
    ~InstantiateFilteredChild() override { unsetenv("GLINTRUN_LOGPARAMS"); }

    // The cast is unchecked and holds because the factories in this file create nothing but Probe
    // objects. The filter is handed over separately, so a row whose filter field is null is still
    // filtered here.
    std::unique_ptr<Probe> instantiate(const loom::GeneratedChildRow& child) {
        return std::unique_ptr<Probe>(static_cast<Probe*>(loom::instantiateFilteredChild(
            "top.parent", {{"child.SAU", "3"}}, {{"NSC_CFG_0", "true"}, {"NSC_CFG_1", "false"}}, child,
            &filter, nullptr)));
    }

    const ChildFilter filter;
};

TEST_F(InstantiateFilteredChild, TheChildGetsItsQualifiedNameAndFilteredMapAndIsLogged) {
    // Must be set before the child is created; the last argument replaces a value that is already
    // there.
    setenv("GLINTRUN_LOGPARAMS", "1", 1);
    const std::unique_ptr<Probe> child = instantiate(kFilteredChild);
    EXPECT_EQ(child->givenName, "top.parent:child");
    // The filter knows "sub.SAU" but not "SAU", so the given "child.SAU" passes through without
    // its prefix.
    EXPECT_EQ(child->params.at("SAU"), "3");
    EXPECT_EQ(child->params.at("NUMIRQ"), "232");
    EXPECT_EQ(child->params.at("NSC_CFG_0"), "true");
    // The factory is released while the child lives on, so a component must not hold on to the
    // factory that made it.
    EXPECT_EQ(releasedFactories, 1);
    // The log is global and keyed by the child's full name, "top.parent:child".
    const ParamsLogger::Log& log = loom::getGlobalData().entries();
    ASSERT_EQ(log.count("top.parent:child"), 1u);
    EXPECT_EQ(log.at("top.parent:child"),
              (std::map<std::string, std::string>(child->params.begin(), child->params.end())));
}

TEST_F(InstantiateFilteredChild, AFactoryOfTheBareInterfaceInstantiatesPlainly) {
    // PlainFactory does not derive from BasicComponentFactory, so the name and the filtered map
    // must arrive without help from that class.
    const std::unique_ptr<Probe> child = instantiate({"child", &makePlainFactory, nullptr, kPassedValues, 3});
    EXPECT_EQ(child->givenName, "top.parent:child");
    EXPECT_EQ(child->params.at("NUMIRQ"), "232");
    EXPECT_EQ(releasedFactories, 1);
}

TEST_F(InstantiateFilteredChild, AThrowingConstructorStillReleasesTheFactory) {
    // The exception passes through to the caller, and the factory must still be released exactly
    // once on the way.
    EXPECT_THROW(instantiate({"child", &makeThrowingFactory, nullptr, kPassedValues, 3}), std::runtime_error);
    EXPECT_EQ(releasedFactories, 1);
}

}  // namespace
