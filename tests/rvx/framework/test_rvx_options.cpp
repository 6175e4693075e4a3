// The export layer's command-line grammar and configuration files.
#include "rvx/framework/rvx_config_file.h"
#include "rvx/framework/rvx_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

rvx::rvx_options parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return rvx::parse_options(static_cast<int>(argv.size()), argv.data());
}

std::string parseError(std::vector<std::string> args) {
    try {
        parse(std::move(args));
    } catch (const rvx::rvx_usage_error& e) {
        return e.what();
    }
    return "";
}

TEST(RvxOptions, NothingGivenChangesNothing) {
    rvx::rvx_options o = parse({});
    EXPECT_FALSE(o.help);
    EXPECT_TRUE(o.settings.empty());
    EXPECT_EQ(o.list_parameters, rvx::listing_format::none);
    EXPECT_FALSE(o.run_time_seconds.has_value());
}

TEST(RvxOptions, EveryFormIsRecognised) {
    rvx::rvx_options o = parse({"-s", "a.b=1", "--set=c=x=y", "--set", "d=", "--run-time=0.5", "--statistics",
                                "--list-components", "--list-parameters=json", "-h"});
    EXPECT_EQ(o.settings, (Settings{{"a.b", "1"}, {"c", "x=y"}, {"d", ""}}));
    EXPECT_EQ(o.run_time_seconds, 0.5);
    EXPECT_TRUE(o.statistics);
    EXPECT_TRUE(o.list_components);
    EXPECT_EQ(o.list_parameters, rvx::listing_format::json);
    EXPECT_TRUE(o.help);
    EXPECT_EQ(parse({"--list-parameters"}).list_parameters, rvx::listing_format::text);
    EXPECT_EQ(parse({"--run-time", "2"}).run_time_seconds, 2.0);
}

TEST(RvxOptions, MistakesNameTheOptionOrValue) {
    EXPECT_EQ(parseError({"--bogus"}), "unknown option '--bogus' (see --help)");
    EXPECT_EQ(parseError({"--set"}), "option '--set' requires an argument");
    EXPECT_EQ(parseError({"--set", "novalue"}), "invalid setting 'novalue': expected PATH=VALUE");
    EXPECT_EQ(parseError({"--set", "=5"}), "invalid setting '=5': expected PATH=VALUE");
    EXPECT_EQ(parseError({"--statistics=yes"}), "option '--statistics' takes no value");
    EXPECT_EQ(parseError({"--list-parameters=xml"}), "invalid --list-parameters format 'xml': expected text or json");
    for (const char* bad : {"-1", "abc", "1e999", "nan", ""})
        EXPECT_NE(parseError({std::string("--run-time=") + bad}).find("invalid --run-time value"), std::string::npos)
            << bad;
}

class ConfigFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        std::ofstream(path_) << text;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_ = ::testing::TempDir() + "rvx_config_test.cfg";
};

TEST_F(ConfigFileTest, ReadsSettingsAroundCommentsAndBlankLines) {
    const std::string path = write("# comment\n\n  cpu0.SAU = 4 \nNSC_CFG_0=true\r\n");
    EXPECT_EQ(rvx::read_config_file(path), (Settings{{"cpu0.SAU", "4"}, {"NSC_CFG_0", "true"}}));
    // In command-line order with --set around it.
    rvx::rvx_options o = parse({"--set", "a=1", "--config", path, "--set", "cpu0.SAU=2"});
    EXPECT_EQ(o.settings, (Settings{{"a", "1"}, {"cpu0.SAU", "4"}, {"NSC_CFG_0", "true"}, {"cpu0.SAU", "2"}}));
}

TEST_F(ConfigFileTest, BadLinesAndMissingFilesAreNamed) {
    const std::string path = write("a=1\nbroken line\n");
    try {
        rvx::read_config_file(path);
        ADD_FAILURE() << "no error";
    } catch (const rvx::rvx_usage_error& e) {
        EXPECT_EQ(std::string(e.what()), path + ":2: invalid setting 'broken line': expected PATH=VALUE");
    }
    EXPECT_THROW(rvx::read_config_file(path + ".missing"), rvx::rvx_usage_error);
}

} // namespace
