// The parameter catalog of a tree: settings checked against the factories'
// descriptions, and the listings.
#include "rvx/framework/rvx_parameter_catalog.h"

#include "debug/core/basic_component_factory.h"
#include "debug/core/basic_target_info.h"
#include "rvx/framework/rvx_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Covers each parameter type and the cases the listings must handle: a bounded integer, a
// description with quotes to escape, and an integer without effective bounds or description.
class LeafInfo : public BasicTargetInfo {
public:
    void describe() override {
        setInfo("Leaf", "a leaf", "");
        addIntParameter("count", 1, 480, 32, false, "Number of things");
        addBoolParameter("enabled", false, false, "Switch it on");
        addStringParameter("label", "none", false, "A \"quoted\" label");
        // Bounds that span all of int64_t mean no limit: the text listing then prints no range,
        // and with the empty description the line ends after "default=5".
        addIntParameter("free", INT64_MIN, INT64_MAX, 5, false, "");
    }
};

class TopInfo : public BasicTargetInfo {
public:
    void describe() override {
        setInfo("Top", "the top", "");
        addBoolParameter("FLAG", true, false, "A flag");
    }
};

// A top with two leaves, and one parameter it fixes itself.
class TreeFactory : public loom::BasicComponentFactory, public rvx::rvx_fixed_parameters {
public:
    // The second argument is the instance path, empty for the top. One LeafInfo serves two
    // instances, so its parameters appear once under "left" and once under "left.inner".
    TreeFactory() {
        addInstanceInfo(top_.getFactoryEntry(), "");
        addInstanceInfo(leaf_.getFactoryEntry(), "left");
        addInstanceInfo(leaf_.getFactoryEntry(), "left.inner");
    }
    // The catalog and the checks work from the descriptions alone, so these tests never need a
    // real component.
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return nullptr;
    }
    // Takes the full path and answers nullptr for a parameter that is not fixed. "left.hidden" is
    // deliberately absent from LeafInfo, so it is known only through this method.
    const char* fixed_parameter_value(const std::string& path) const override {
        return path == "left.hidden" ? "7" : nullptr;
    }

private:
    TopInfo top_;
    LeafInfo leaf_;
};

class CatalogTest : public ::testing::Test {
protected:
    // The value a single setting reaches the component with.
    std::string checked(const std::string& path, const std::string& value) {
        // at() throws std::out_of_range if the accepted setting is missing from the result, so a
        // dropped setting fails the test and does not read as an empty value.
        return rvx::checked_settings(factory_, {{path, value}}).at(path);
    }
    std::string error(const std::string& path, const std::string& value) {
        try {
            checked(path, value);
        } catch (const rvx::rvx_usage_error& e) {
            return e.what();
        }
        return "";
    }

    // Must be declared before catalog_, which is built from it: members are initialised in the
    // order of their declaration.
    TreeFactory factory_;
    rvx::rvx_parameter_catalog catalog_{factory_};
};

TEST_F(CatalogTest, PathsAreInstancePathAndName) {
    std::vector<std::string> paths;
    for (const auto& p : catalog_.parameters()) paths.push_back(p.path);
    // The order is that of registration in TreeFactory, and within an instance that of the calls
    // in describe(). Parameters of the top have no leading dot, and the fixed "left.hidden" is not
    // listed.
    EXPECT_EQ(paths, (std::vector<std::string>{"FLAG", "left.count", "left.enabled", "left.label",
                                               "left.free", "left.inner.count", "left.inner.enabled",
                                               "left.inner.label", "left.inner.free"}));
}

TEST_F(CatalogTest, ValuesReachComponentsInTheirTextForm) {
    // Booleans are normalised to "1" or "0", whatever their spelling or case. Integers are checked
    // but passed on as written, so "0x10" does not become "16".
    EXPECT_EQ(checked("left.enabled", "yes"), "1");
    EXPECT_EQ(checked("left.enabled", "OFF"), "0");
    EXPECT_EQ(checked("left.count", "0x10"), "0x10");
    EXPECT_EQ(checked("left.label", "anything at all"), "anything at all");
    EXPECT_EQ(checked("left.free", "123456789"), "123456789");
}

TEST_F(CatalogTest, BadSettingsGiveOneClearLine) {
    EXPECT_EQ(error("left.nothing", "1"),
              "unknown parameter 'left.nothing' (--list-parameters lists those that can be set)");
    // The path is in no description, so the fixed parameters have to be consulted before it is
    // reported as unknown.
    EXPECT_EQ(error("left.hidden", "1"),
              "parameter 'left.hidden' is fixed by the platform at 7 and cannot be set");
    // Both ends of the range are inclusive, so 481 and 0 each miss it by one.
    EXPECT_EQ(error("left.count", "481"),
              "bad value '481' for parameter 'left.count' (int, range 1..480): value is out of range");
    EXPECT_EQ(error("left.count", "0"),
              "bad value '0' for parameter 'left.count' (int, range 1..480): value is out of range");
    // The whole text must be a number; reading just the leading 12 would hide a typing mistake.
    EXPECT_EQ(error("left.count", "12abc"),
              "bad value '12abc' for parameter 'left.count' (int, range 1..480): invalid integer value");
    EXPECT_EQ(error("left.enabled", "maybe"),
              "bad value 'maybe' for parameter 'left.enabled' (bool): invalid boolean value");
}

TEST_F(CatalogTest, LaterSettingOfOnePathWins) {
    loom::Params params =
        rvx::checked_settings(factory_, {{"left.count", "3"}, {"FLAG", "false"}, {"left.count", "4"}});
    // The second value for left.count replaces the 3. The result holds just the paths that were
    // set: no defaults are filled in, so left.enabled is absent.
    EXPECT_EQ(params, (loom::Params{{"FLAG", "0"}, {"left.count", "4"}}));
}

TEST_F(CatalogTest, ASettingFromAFileIsNamedByItsOrigin) {
    try {
        // The third field is the origin. The first setting is valid, so the message must carry the
        // origin of the second one, "a.cfg:2", and not simply that of the list's start.
        rvx::checked_settings(factory_, {{"FLAG", "on", "a.cfg:1"}, {"left.count", "481", "a.cfg:2"}});
        ADD_FAILURE() << "no error";
    } catch (const rvx::rvx_usage_error& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "a.cfg:2: bad value '481' for parameter 'left.count' (int, range 1..480): value is out of range");
    }
}

TEST_F(CatalogTest, ListsComponentsAsATree) {
    std::ostringstream out;
    catalog_.list_components(out);
    // Each level is indented by two spaces and shows the last part of the path, so "left.inner"
    // appears as "inner" below "left".
    EXPECT_EQ(out.str(), "(top)  Top\n  left  Leaf\n    inner  Leaf\n");
}

TEST_F(CatalogTest, ListsParametersWithTypeDefaultRangeAndDescription) {
    std::ostringstream out;
    catalog_.list_parameters_text(out);
    const std::string text = out.str();
    // The newline is part of each searched text, which also proves that nothing follows the
    // description.
    EXPECT_NE(text.find("FLAG  bool  default=true  A flag\n"), std::string::npos);
    EXPECT_NE(text.find("left.count  int  default=32  range=1..480  Number of things\n"), std::string::npos);
    EXPECT_NE(text.find("left.label  string  default=none  A \"quoted\" label\n"), std::string::npos);
    EXPECT_NE(text.find("left.free  int  default=5\n"), std::string::npos);
}

TEST_F(CatalogTest, ListsParametersAsJson) {
    std::ostringstream out;
    catalog_.list_parameters_json(out);
    const std::string json = out.str();
    EXPECT_EQ(json.front(), '[');
    // The spaces around the colon are part of the expectation, so a change in the JSON writer's
    // layout fails here even if the data is the same.
    EXPECT_NE(json.find("\"path\" : \"left.count\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"min\" : 1"), std::string::npos) << json;
    EXPECT_NE(json.find("\"max\" : 480"), std::string::npos) << json;
    // In the output each quote is preceded by a backslash, as JSON requires inside a string.
    EXPECT_NE(json.find("A \\\"quoted\\\" label"), std::string::npos) << json;
}

}  // namespace
