// The export layer's command-line grammar and configuration files.
#include "rvx/framework/rvx_config_file.h"
#include "rvx/framework/rvx_options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace rvx {
// GoogleTest finds this printer by argument-dependent lookup, so it must sit in the namespace of
// rvx_setting. With it, a failed comparison of settings shows readable text, such as "a=1
// (x.cfg:3)" for a setting with that origin.
void PrintTo(const rvx_setting& s, std::ostream* out) {
    *out << s.path << "=" << s.value << " (" << s.origin << ")";
}
}  // namespace rvx

namespace {

using Settings = std::vector<rvx::rvx_setting>;

// Runs the parser on a writable argc/argv pair, as main would receive it. The vector is taken by
// value because the parser gets non-const pointers into these strings, which stay alive until the
// call has returned.
rvx::rvx_options parse(std::vector<std::string> args) {
    // The program name takes the place of argv[0]. It must go in before the pointers are
    // collected, because inserting moves the strings and may leave earlier pointers dangling.
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return rvx::parse_options(static_cast<int>(argv.size()), argv.data());
}

// Turns a usage error into its text, so that a test can compare whole messages. Accepted arguments
// give "", which makes any comparison with a message fail; an exception of another type passes
// through and fails the test by itself.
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
    EXPECT_TRUE(o.trace_plugins.empty());
}

TEST(RvxOptions, EveryFormIsRecognised) {
    rvx::rvx_options o = parse({"-s", "a.b=1", "--set=c=x=y", "--set", "d=", "--run-time=0.5", "--statistics",
                                "--list-components", "--list-parameters=json", "-h"});
    // The first '=' ends the option name and the next one ends the path: "--set=c=x=y" leaves
    // "c=x=y", which becomes path "c" and value "x=y". An empty value, as in "d=", is a valid
    // setting, whereas an empty path is refused.
    EXPECT_EQ(o.settings, (Settings{{"a.b", "1"}, {"c", "x=y"}, {"d", ""}}));
    // 0.5 and 2.0 are exact in binary floating point, so plain equality is enough here.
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
    EXPECT_EQ(parseError({"--list-parameters=xml"}),
              "invalid --list-parameters format 'xml': expected text or json");
    // These are the edge cases of number parsing: a negative time, no number at all, a value too
    // large for a double, a NaN, which compares false with any limit, and an empty argument.
    for (const char* bad : {"-1", "abc", "1e999", "nan", ""})
        EXPECT_NE(parseError({std::string("--run-time=") + bad}).find("invalid --run-time value"),
                  std::string::npos)
            << bad;
}

TEST(RvxOptions, TracePluginsAreKeptInCommandLineOrder) {
    // The word after --trace-plugin is taken as its argument even when it starts with a dash, so
    // "-x.so" is a file name here. Options in between do not disturb the order of the list.
    const rvx::rvx_options o = parse(
        {"--trace-plugin", "b.so", "--statistics", "--trace-plugin=/lib/a.so", "--trace-plugin", "-x.so"});
    // A name without a slash is a file of the working folder.
    EXPECT_EQ(o.trace_plugins, (std::vector<std::string>{"./b.so", "/lib/a.so", "./-x.so"}));
    EXPECT_EQ(parseError({"--trace-plugin"}), "option '--trace-plugin' requires an argument");
    EXPECT_EQ(parseError({"--trace-plugin="}), "invalid --trace-plugin value '': expected a library file");
}

TEST(RvxOptions, LoadsNameAnInstanceOrDefaultToTheFirstCore) {
    using Loads = std::vector<rvx::rvx_image_load>;
    // The third value splits at its first '=', since "zrk_tqb2.cpu[1]" is an instance path, and
    // the file name keeps the second '='. In the last value "./x" is no such path, so the whole
    // word is the file and goes to cpu0.
    const rvx::rvx_options o = parse({"--load", "boot.elf", "--load=cpu1=/img/b.elf", "--load",
                                      "zrk_tqb2.cpu[1]=a=b.elf", "--load", "./x=y.elf"});
    // A part before '=' that is no instance path belongs to the file name.
    EXPECT_EQ(o.loads, (Loads{{"cpu0", "boot.elf"},
                              {"cpu1", "/img/b.elf"},
                              {"zrk_tqb2.cpu[1]", "a=b.elf"},
                              {"cpu0", "./x=y.elf"}}));
    // Once there is an '=' to split at, neither side may be empty: the first value lacks the file,
    // the second the instance.
    const char* bad[] = {"cpu1=", "=a.elf"};
    for (const char* value : bad)
        EXPECT_EQ(parseError({"--load", value}),
                  std::string("invalid --load value '") + value + "': expected [INSTANCE=]FILE");
    EXPECT_EQ(parseError({"--load"}), "option '--load' requires an argument");
}

TEST(RvxOptions, DebugServerPortAddressAndStartStopped) {
    EXPECT_FALSE(parse({}).debug_port.has_value());
    EXPECT_EQ(parse({"--debug-server"}).debug_port, 7100);
    // Port 0 is a valid request and differs from no debug server at all, so callers must test
    // has_value() and not compare the port with zero.
    EXPECT_EQ(parse({"--debug-server=0"}).debug_port, 0);
    EXPECT_EQ(parse({"--debug-server", "65535", "--statistics"}).debug_port, 65535);
    // The port is optional, so the following word has to be examined: "65535" above is consumed as
    // the port, while "--statistics" stays an option and the port falls back to 7100.
    EXPECT_EQ(parse({"--debug-server", "--statistics"}).debug_port, 7100);
    // The two dependent options come before --debug-server here and are still accepted. Whether
    // the server was asked for can therefore be judged only after the whole command line has been
    // read.
    const rvx::rvx_options o =
        parse({"--debug-listen", "0.0.0.0", "--debug-start-stopped", "--debug-server=7"});
    EXPECT_EQ(o.debug_address, "0.0.0.0");
    EXPECT_TRUE(o.debug_start_stopped);
    EXPECT_FALSE(parse({"--debug-server"}).debug_address.has_value());
    // 65536 is one more than the largest port. "0x10" shows that ports are read as decimal only,
    // unlike integer parameters, which accept hexadecimal text.
    for (const char* bad : {"65536", "-1", "x", "1.5", "0x10", "100000"})
        EXPECT_EQ(
            parseError({std::string("--debug-server=") + bad}),
            "invalid --debug-server port '" + std::string(bad) + "': expected a number from 0 to 65535");
    EXPECT_EQ(parseError({"--debug-listen", "::1"}), "option '--debug-listen' needs --debug-server");
    EXPECT_EQ(parseError({"--debug-start-stopped"}), "option '--debug-start-stopped' needs --debug-server");
    // --debug-server is given as well, so that the complaint about the empty address is the one
    // reported and not the one about the missing server option.
    EXPECT_EQ(parseError({"--debug-server", "--debug-listen="}),
              "invalid --debug-listen address '': expected an IP address");
    EXPECT_EQ(parseError({"--debug-server", "--debug-start-stopped=1"}),
              "option '--debug-start-stopped' takes no value");
    const std::string help = rvx::options_help();
    for (const char* option : {"--debug-server[=PORT]", "--debug-listen ADDRESS", "--debug-start-stopped"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(RvxOptions, HelpWinsOverMistakes) {
    // Help is honoured wherever it stands: after an unknown option, in the place of the argument
    // that --set requires, and between a bad run time and a --config without its file. A parser
    // that threw at the first mistake, or let --set swallow "--help", would fail here.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus", "-h"}, std::vector<std::string>{"--set", "--help"},
          std::vector<std::string>{"--run-time=-1", "--help", "--config"}}) {
        const rvx::rvx_options o = parse(args);
        EXPECT_TRUE(o.help);
        EXPECT_TRUE(o.settings.empty());
    }
}

TEST(RvxOptions, ListingFormatMayBeASeparateWord) {
    EXPECT_EQ(parse({"--list-parameters", "json"}).list_parameters, rvx::listing_format::json);
    // A following word that starts with a dash is left alone and the format is text. Any other
    // word counts as the format, so "xml" below is an error and is not skipped.
    EXPECT_EQ(parse({"--list-parameters", "--statistics"}).list_parameters, rvx::listing_format::text);
    EXPECT_EQ(parseError({"--list-parameters", "xml"}),
              "invalid --list-parameters format 'xml': expected text or json");
}

TEST(RvxOptions, ErrorsQuoteAtMostTheFirst200Characters) {
    const std::string setting(300, 'x');
    // The setting has no '=', so all 300 characters are at fault. The message keeps 200 of them
    // and puts the dots after the closing quote, which shows that they are not part of the input.
    EXPECT_EQ(parseError({"--set", setting}),
              "invalid setting '" + setting.substr(0, 200) + "'...: expected PATH=VALUE");
    // The limit covers the quoted text as a whole: two dashes and 198 letters make 200.
    EXPECT_EQ(parseError({"--" + setting}),
              "unknown option '--" + setting.substr(0, 198) + "'... (see --help)");
}

// Option errors quote the option through the shared escaping.
TEST(RvxOptions, UnknownOptionIsShownEscaped) {
    // Printed raw, this sequence would make many terminals change their window title. Each control
    // byte must come out as four printable characters, such as \x1b, while the text between them
    // stays as it is.
    EXPECT_EQ(parseError({"--\x1b]0;owned\x07"}), "unknown option '--\\x1b]0;owned\\x07' (see --help)");
}

TEST(RvxOptions, RunTimeMustBeRepresentable) {
    const double picosecond = 1e-12;
    // An accepted time comes back unchanged, not rounded to the resolution. 0.6e-12 s is allowed
    // because it rounds to one picosecond, and 0.0 is allowed although it is zero ticks.
    for (double fine : {0.0, 1e-3, 0.6e-12, 9.2e6}) EXPECT_EQ(rvx::checked_run_time(fine, picosecond), fine);
    auto error = [&](double seconds) {
        try {
            rvx::checked_run_time(seconds, picosecond);
        } catch (const rvx::rvx_usage_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // The limit is the largest signed 64-bit count of ticks: 9223372036854775807 times 1e-12 s is
    // about 9.22337e+06 s. So 9.2e6 passes above and 1e7 does not.
    EXPECT_EQ(error(1e7),
              "invalid --run-time value 1e+07: more than the largest simulated time, 9.22337e+06 s");
    // A double this large has no defined conversion to an integer, so the range has to be checked
    // before any conversion to ticks.
    EXPECT_EQ(error(1e300),
              "invalid --run-time value 1e+300: more than the largest simulated time, 9.22337e+06 s");
    EXPECT_EQ(
        error(1e-20),
        "invalid --run-time value 1e-20: rounds to zero at the simulation's time resolution of 1e-12 s");
    // 0.4 of a picosecond rounds down to no tick at all, the counterpart of the accepted 0.6e-12.
    // A nonzero request must not silently become a run of zero length.
    EXPECT_NE(error(0.4e-12), "");
}

// A file name in the temporary directory that no other process uses: test
// cases run as parallel processes, and other test runs may share the directory.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + name + "." + std::to_string(::getpid());
}

// Gives each test its own file name in path_, without creating the file. Tests that need content
// call write(), and the others use the name or a different path.
class ConfigFileTest : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        // Binary mode keeps "\r\n" and NUL bytes exactly as the test gives them. The temporary
        // stream is destroyed at the end of this statement, so the file is flushed and closed
        // before the path is returned.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
        return path_;
    }
    // The result is ignored because some tests never create the file, and removing a missing file
    // merely fails.
    void TearDown() override { std::remove(path_.c_str()); }
    // The error reading `path` gives, or "" when it is read.
    static std::string refusal(const std::string& path) {
        try {
            rvx::read_config_file(path);
        } catch (const rvx::rvx_usage_error& e) {
            return e.what();
        }
        return "";
    }
    std::string path_ = tempPath("rvx_config_test.cfg");
};

TEST_F(ConfigFileTest, ReadsSettingsAroundCommentsAndBlankLines) {
    const std::string path = write("# comment\n\n  cpu0.SAU = 4 \nNSC_CFG_0=true\r\n");
    const Settings from_file{{"cpu0.SAU", "4", path + ":3"}, {"NSC_CFG_0", "true", path + ":4"}};
    EXPECT_EQ(rvx::read_config_file(path), from_file);
    // In command-line order with --set around it.
    rvx::rvx_options o = parse({"--set", "a=1", "--config", path, "--set", "cpu0.SAU=2"});
    // Both values for cpu0.SAU are kept, the 4 from the file before the 2 from --set. The parser
    // does not merge them; checked_settings later lets the last one win, so this order decides the
    // result.
    EXPECT_EQ(o.settings, (Settings{{"a", "1"}, from_file[0], from_file[1], {"cpu0.SAU", "2"}}));
}

TEST_F(ConfigFileTest, BadLinesAndMissingFilesAreNamed) {
    const std::string path = write("a=1\nbroken line\n");
    try {
        rvx::read_config_file(path);
        // Reached only when the bad line is accepted. Without it the test would pass with no
        // message compared.
        ADD_FAILURE() << "no error";
    } catch (const rvx::rvx_usage_error& e) {
        EXPECT_EQ(std::string(e.what()), path + ":2: invalid setting 'broken line': expected PATH=VALUE");
    }
    EXPECT_THROW(rvx::read_config_file(path + ".missing"), rvx::rvx_usage_error);
}

TEST_F(ConfigFileTest, BadValuesAreNamedWithFileAndLine) {
    // With the leading "b=" the line is exactly kConfigLineLimit bytes long, the longest one
    // allowed: 2 + 65534 = 65536. The newline is not counted. One more letter exceeds the limit,
    // and so does an overlong last line without a newline.
    const std::string long_line(rvx::kConfigLineLimit - 2, 'x');
    struct Case {
        std::string text;
        std::string error;
    };
    // The NUL case passes its length, 10, because a string built from the bare literal would end
    // at the NUL: four bytes for "a=1\n" and six for the second line.
    const Case cases[] = {
        {"a=1\nb=" + long_line + "\n", ""},
        {"a=1\nb=" + long_line + "y\n", path_ + ":2: line longer than 65536 bytes"},
        {"a=1\nb=" + long_line + "yz", path_ + ":2: line longer than 65536 bytes"},
        {std::string("a=1\nb=x\0y\n", 10), path_ + ":2: a NUL byte in the line"},
        {"# only\n\n=3\n", path_ + ":3: invalid setting '=3': expected PATH=VALUE"},
    };
    for (const Case& c : cases) {
        write(c.text);
        std::string error;
        try {
            rvx::read_config_file(path_);
        } catch (const rvx::rvx_usage_error& e) {
            error = e.what();
        }
        // Prints the size of the text and not the text, which can be longer than 64 KiB.
        EXPECT_EQ(error, c.error) << c.text.size();
    }
}

// Only a regular file is read: anything else is refused before a read could block or never end.
TEST_F(ConfigFileTest, RefusesWhatIsNoRegularFile) {
    const std::string fifo = tempPath("rvx_config_test.fifo");
    // mkfifo fails if the name exists, for example when an earlier run with the same process id
    // left it behind.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {::testing::TempDir(), "it is a directory"},
        {"/dev/zero", "it is not a regular file"},
        {fifo, "it is not a regular file"},
        {path_ + ".missing", "No such file or directory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.path), "cannot read configuration file '" + c.path + "': " + c.reason);
    std::remove(fifo.c_str());
}

// A failing read is an error, never the end of the file.
TEST_F(ConfigFileTest, ReadErrorsSayWhy) {
    // The file of the process's own memory fails with EIO at address 0.
    EXPECT_EQ(refusal("/proc/self/mem"),
              "cannot read configuration file '/proc/self/mem': read failed at line 1: Input/output error");
}

TEST_F(ConfigFileTest, UnreadableFilesSayWhy) {
    write("a=1\n");
    // The file needs no mode bits for its later removal, which depends on the permissions of the
    // directory.
    ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
    // The child exits with 0 when the refusal has this text, 1 when it differs and 2 when it could
    // not give up root. It leaves through _Exit, so it runs no exit handlers or static destructors
    // inherited from the test process.
    const std::string expected = "cannot read configuration file '" + path_ + "': Permission denied";
    // Root reads any file: a child process checks as the unprivileged user "nobody".
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
            std::_Exit(refusal(path_) == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
