// The terminal component: modem signals and flow control, output queued
// before the first client, the terminal program it starts, its debug
// interface, its factory entry, the order of its port search and how fast
// it ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "debug/core/qedi.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "hostio/terminal/telnet_terminal.h"
#include "hostio/terminal/telnet_terminal_factory.h"
#include "hostio/terminal/terminal_command.h"
#include "tests/debug/qedi/register_table_fixture.h"
#include "tests/hostio/terminal/terminal_client.h"
#include "tests/support/process_clock.h"

namespace {

using namespace terminal_test;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// A port of 0 means the listener is not bound yet. Tests read the port right after this call, so
// it waits for the bound one. A timeout is recorded as a failure, but the terminal is still
// returned.
std::unique_ptr<TelnetTerminal> startTerminal(const loom::Params& properties) {
    auto terminal = std::make_unique<TelnetTerminal>("top:term", nullptr, properties);
    EXPECT_TRUE(waitUntil([&] { return terminal->socket().getPort() != 0; }));
    return terminal;
}

// The qualified call runs RawTerminal's own version even where TelnetTerminal overrides it, so
// filling the ring does not pass through the derived class.
void fillTransmitRing(RawTerminal& terminal, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) terminal.RawTerminal::dataTransmit(static_cast<uint8_t>(i));
}

// signalsSet changes the high nibble only: 0xA5 over the initial 0x0E reads back as 0xAE. CTS is
// bit 1, and it drops, giving 0xAC, only when flow control is on and the ring is full. The ring
// takes 16383 bytes, so 16382 still leaves CTS up, and without flow control even a full ring does.
TEST(TerminalSignals, TheUartsNibbleAndCtsFromFlowControlAndTheTransmitRing) {
    struct Case {
        bool flowControl;
        uint32_t queued;
        unsigned char expected;
    };
    for (const Case& c :
         {Case{false, 0, 0xAE}, Case{false, 16383, 0xAE}, Case{true, 16382, 0xAE}, Case{true, 16383, 0xAC}}) {
        auto terminal = startTerminal(quietProperties({{"start_telnet", c.flowControl ? "true" : "false"}}));
        EXPECT_EQ(terminal->signalsGet(), 0x0E);
        fillTransmitRing(*terminal, c.queued);
        terminal->signalsSet(0xA5);
        EXPECT_EQ(terminal->signalsGet(), c.expected) << c.flowControl << " " << c.queued;
    }
}

// Without start_telnet, output before the first client keeps its newest
// 16383 bytes, and that client's connection warns once unless quiet.
TEST(TerminalFlowControl, OutputBeforeTheFirstClientDropsTheOldestAndWarnsOnce) {
    for (const bool quiet : {false, true}) {
        auto terminal = startTerminal(quietProperties({{"quiet", quiet ? "true" : "false"}}));
        // A hundred bytes more than the ring holds, so bytes 0 to 99 are lost. The values repeat
        // every 253 bytes and not every 256, so a loss of 256 bytes would change the first value
        // received.
        for (uint32_t i = 0; i < 16383 + 100; ++i) terminal->dataTransmit(static_cast<uint8_t>(i % 253));
        EXPECT_TRUE(terminal->lostData());
        EXPECT_FALSE(terminal->ctsFlowControl());

        // Capturing has to begin before the client connects, since the connection is what brings
        // out the warning.
        testing::internal::CaptureStderr();
        TerminalClient client(terminal->socket().getPort());
        const Bytes received = client.receive(16383);
        // Flow control comes on with the first client. Waiting for it keeps the client from
        // closing before the terminal has dealt with the connection.
        waitUntil([&] { return terminal->ctsFlowControl(); });
        client.close();
        // The second connection is made while stderr is still captured, so a repeated warning
        // would show up in the comparison.
        TerminalClient again(terminal->socket().getPort());
        waitUntil([&] { return terminal->socket().isConnected(); });
        const std::string err = testing::internal::GetCapturedStderr();

        ASSERT_EQ(received.size(), 16383u);
        EXPECT_EQ(received.front(), 100 % 253);
        // The last byte written has index 16482, and 16482 % 253 = 37.
        EXPECT_EQ(received.back(), (16383 + 99) % 253);
        EXPECT_EQ(err,
                  quiet ? ""
                        : "term: warning: lost data because CTS flow control was disabled (now enabling CTS "
                          "flow control)");
    }
}

// Only the first %port and the first %title are replaced; later ones stay as they are. A command
// without %port could not tell the program where to connect, so it gives way to the whole xterm
// default, even when it contains %title.
TEST(TerminalCommand, KeywordsAreReplacedOnceAndWithoutPortTheDefaultIsUsed) {
    struct Case {
        const char* configured;
        const char* expected;
    };
    const std::string xterm = "xterm -title \"ZRK telnetterminal0\" -e telnet localhost 5000";
    for (const Case& c :
         {Case{"my-term --port %port --name %title", "my-term --port 5000 --name telnetterminal0"},
          Case{"t %title %port %port %title", "t telnetterminal0 5000 %port %title"},
          Case{"my-term", xterm.c_str()}, Case{"", xterm.c_str()}, Case{"%title", xterm.c_str()}}) {
        EXPECT_EQ(terminalCommand(c.configured, "telnetterminal0", 5000), c.expected) << c.configured;
    }
}

// A script that records its arguments, its process and group ids and its
// open descriptors into `<dir>/record.*`, announcing the end with record.done.
struct RecordingScript {
    // The directory is named after the process id alone, so scripts made in one process share it
    // and the destructor of one removes it for all. Only one may exist at a time. The name must
    // not contain a space either: it appears in /proc/<pid>/stat before the group id, which is cut
    // out as the fifth space-separated field.
    explicit RecordingScript(const std::string& name) {
        dir = fs::temp_directory_path() / ("zrk_terminal_" + std::to_string(getpid()));
        fs::create_directories(dir);
        path = dir / name;
        // The stream is a temporary and closes at the end of this statement. That has to happen
        // before the script is run, as Linux refuses to execute a file that is open for writing.
        std::ofstream(path) << "#!/bin/sh\n"
                               "out="
                            << dir.string()
                            << "/record\n"
                               "printf '%s\\n' \"$@\" > $out.args\n"
                               "echo $$ $PPID > $out.ids\n"
                               "cut -d' ' -f5 /proc/$$/stat > $out.pgid\n"
                               "ls -l /proc/$$/fd > $out.fds\n"
                               "touch $out.done\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    ~RecordingScript() { fs::remove_all(dir); }
    // A record that does not exist reads as an empty string.
    std::string record(const char* kind) const {
        std::ifstream in(dir / (std::string("record.") + kind));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The script creates this file last, so once it exists the other records are complete.
    bool finished() const { return fs::exists(dir / "record.done"); }

    fs::path dir;
    fs::path path;
};

// The script's records show the command from the inside: its arguments after replacement, its
// process group and its descriptors. The terminal's name "term" is the last part of "top:term".
TEST(TerminalLaunch, TheCommandRunsInItsOwnGroupWithNoneOfTheTerminalsDescriptors) {
    RecordingScript script("my-term");
    auto terminal = startTerminal(
        quietProperties({{"start_telnet", "true"},
                         {"terminal_command", script.path.string() + " --port %port --name %title"}}));
    terminal->dataTransmit('a');
    terminal->dataReceive();
    ASSERT_TRUE(waitUntil([&] { return script.finished(); }));
    EXPECT_EQ(script.record("args"),
              "--port\n" + std::to_string(terminal->socket().getPort()) + "\n--name\nterm\n");
    // The shell that ran the command leads the new group: the script itself
    // or its parent.
    std::istringstream ids(script.record("ids"));
    // std::stoi throws on an empty record, so the group must have been written, which waiting for
    // the script ensures.
    pid_t self = 0, parent = 0, group = std::stoi(script.record("pgid"));
    ids >> self >> parent;
    EXPECT_TRUE(group == self || group == parent) << group << " " << self << " " << parent;
    // In a group of its own, the command does not get signals sent to the test's group, such as an
    // interrupt from the keyboard.
    EXPECT_NE(group, getpgrp());
    // Linux shows a socket descriptor as a link to "socket:[number]". An inherited listener would
    // keep the port in use after the terminal itself has closed it.
    EXPECT_EQ(script.record("fds").find("socket:"), std::string::npos) << script.record("fds");
}

TEST(TerminalLaunch, WithoutPortKeywordTheDefaultXtermCommandRuns) {
    // Named like the real program and placed first in PATH, this script is found in its stead.
    // PATH must be changed before the terminal launches anything, because the command inherits the
    // environment.
    RecordingScript xterm("xterm");
    const std::string path = xterm.dir.string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    auto terminal = startTerminal(
        quietProperties({{"start_telnet", "true"}, {"terminal_command", "my-term --name %title"}}));
    terminal->dataReceive();
    ASSERT_TRUE(waitUntil([&] { return xterm.finished(); }));
    // "ZRK term" arrives as one argument, so the quotes in the default command were interpreted by
    // a shell. Nothing of the configured "my-term" command is left.
    EXPECT_EQ(xterm.record("args"), "-title\nZRK term\n-e\ntelnet\nlocalhost\n" +
                                        std::to_string(terminal->socket().getPort()) + "\n");
}

// The first round has start_telnet off and no client; the second has it on, but a client is
// already connected. Both must leave the script unstarted.
TEST(TerminalLaunch, NothingStartsWithoutStartTelnetOrWithAClient) {
    for (const bool connectFirst : {false, true}) {
        RecordingScript script("my-term");
        auto terminal =
            startTerminal(quietProperties({{"start_telnet", connectFirst ? "true" : "false"},
                                           {"terminal_command", script.path.string() + " %port"}}));
        std::unique_ptr<TerminalClient> client;
        if (connectFirst) {
            client = std::make_unique<TerminalClient>(terminal->socket().getPort());
            // The terminal has to have noticed the client before the byte is sent, or it could
            // still find itself without one and launch the command.
            ASSERT_TRUE(waitUntil([&] { return terminal->socket().isConnected(); }));
        }
        terminal->dataTransmit('a');
        terminal->socket().stop();
        // That something does not happen can only be seen by waiting: this gives a wrongly started
        // script time to leave its record.
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_FALSE(script.finished()) << connectFirst;
    }
}

// The register is found as a debugger would find it, through the interface map of the control
// port, and must hold the port that was actually bound and not the configured start of the search.
TEST(TerminalDebugInterface, PortRegisterShowsTheBoundPortAndIgnoresWrites) {
    auto terminal = startTerminal(quietProperties());
    loom::InterfaceMap map;
    terminal->controlPort().connector.populateQEDIMap(map, "top.");
    ASSERT_EQ(map.size(), 1u);
    auto* qedi = static_cast<quorix::QEDI*>(map.begin()->second);
    uint32_t revision = 0;
    EXPECT_EQ(qedi->findInterface("quorix.QEDI2", 0, &revision), map.begin()->second);

    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(qedi->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "TelnetTerminal");
    EXPECT_STREQ(features.featureVersion, "11.22.38");
    EXPECT_EQ(regtest::groupNames(*qedi), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(regtest::mapEntries(*qedi, 0), (std::vector<std::string>{"Port=0"}));

    const uint64_t port = static_cast<uint64_t>(terminal->socket().getPort());
    // A TCP port fits in 16 bits, so only these are compared.
    EXPECT_EQ(regtest::readWords(*qedi, 0)[0] & 0xFFFF, port);
    uint32_t done = 0;
    const quorix::QEDIRegisterValue_t write = regtest::valueRecord(0, 0, 1234);
    // The outcome of the write is not looked at; what counts is that the next read still gives the
    // bound port.
    qedi->QEDIRegisterWrite(1, &write, &done, 1);
    EXPECT_EQ(regtest::readWords(*qedi, 0)[0] & 0xFFFF, port);
}

// The expected description of one parameter. The limits are 64 bits wide because 4294967295 does
// not fit in a signed 32-bit value.
struct ParameterRow {
    uint32_t id;
    const char* name;
    uint32_t type;
    int64_t minValue;
    int64_t maxValue;
    int64_t defaultValue;
    const char* defaultText;
};

// Rows are matched by position, so the factory must list its parameters in this order. The two
// boolean parameters have different maxima, 1 and 4294967295, and the table holds each to its own.
TEST(TerminalFactory, OneEntryWithTheTypeAndSixNumberedParameters) {
    const ParameterRow rows[] = {
        {1, "mode", quorix::QEDI_PARAM_STRING, 0, 0, 0, "telnet"},
        {2, "start_telnet", quorix::QEDI_PARAM_BOOL, 0, 1, 1, ""},
        {3, "start_port", quorix::QEDI_PARAM_INT, 0, 4294967295, 5000, ""},
        {4, "quiet", quorix::QEDI_PARAM_BOOL, 0, 4294967295, 0, ""},
        {5, "terminal_command", quorix::QEDI_PARAM_STRING, 0, 0, 0, ""},
        {6, "listen_address", quorix::QEDI_PARAM_STRING, 0, 0, 0, "127.0.0.1"},
    };
    loom::ComponentFactory* factory = makeTelnetTerminalFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_EQ(entry.instancePath, "");
    EXPECT_STREQ(entry.targetInfo->targetName, "TelnetTerminal");
    EXPECT_STREQ(entry.targetInfo->version, "11.22.38");
    EXPECT_STREQ(entry.targetInfo->description, "Telnet terminal interface");
    EXPECT_STREQ(entry.targetInfo->classification, "Target");
    // Has to stop the test on a mismatch, since the loop below uses this count to index the rows.
    ASSERT_EQ(entry.parameterCount, std::size(rows));
    EXPECT_EQ(entry.targetInfo->parameterCount, std::size(rows));
    for (uint32_t i = 0; i < entry.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& info = entry.parameterInfos[i];
        const ParameterRow& row = rows[i];
        EXPECT_EQ(info.id, row.id);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.dataType, row.type) << row.name;
        // 0 for each parameter: none is declared as changeable while the simulation runs.
        EXPECT_EQ(info.isRunTime, 0u) << row.name;
        EXPECT_EQ(info.minValue, row.minValue) << row.name;
        EXPECT_EQ(info.maxValue, row.maxValue) << row.name;
        EXPECT_EQ(info.defaultValue, row.defaultValue) << row.name;
        EXPECT_STREQ(info.defaultString, row.defaultText) << row.name;
    }
    // Indices count from 0 and ids from 1, so these are "quiet" (id 4) and "terminal_command" (id
    // 5).
    EXPECT_STREQ(entry.parameterInfos[3].description, "Avoid output on stdout/stderr");
    EXPECT_STREQ(entry.parameterInfos[4].description,
                 "Commandline to launch a terminal application and connect to the opened TCP port. Keywords "
                 "%port and %title will be replaced with the opened port number and component name "
                 "respectively. An empty string (default behaviour) will launch xterm (Linux) or telnet.exe "
                 "(Windows)");

    std::unique_ptr<loom::ComponentBase> made(
        factory->instantiate("top:telnetterminal0", nullptr, quietProperties()));
    EXPECT_EQ(made->getName(), "telnetterminal0");
    EXPECT_NE(made->lookupPort("serial"), nullptr);
    // The entry and its parameter records are not used after this. The component made above is
    // destroyed only at the end of the scope, so it has to outlive its factory.
    factory->release();
}

// Terminals made one after another from one start port hold their ports
// once made, in the order they were made.
TEST(TerminalPorts, TerminalsMadeInTurnTakeTheFreePortsInTurn) {
    // Two neighbouring free ports are needed, because the second terminal is expected exactly one
    // above the first.
    const uint16_t start = zrk_test::freePortPair();
    const loom::Params properties = quietProperties({{"start_port", std::to_string(start)}});
    TelnetTerminal first("top:first", nullptr, properties);
    // Both search from the same start, and this one finds it taken. No waiting is needed between
    // them: a constructor returns with its port already held, which is what makes the order
    // predictable.
    TelnetTerminal second("top:second", nullptr, properties);
    EXPECT_EQ(first.socket().getPort(), start);
    EXPECT_EQ(second.socket().getPort(), start + 1);
}

TEST(TerminalLifetime, TerminateAndDestructionReturnWithinAboutASecond) {
    for (const bool terminateFirst : {true, false}) {
        auto terminal = startTerminal(quietProperties());
        // Started after the terminal is up, so the port search does not count against the limit.
        zrk_test::ProcessClock clock;
        if (terminateFirst) terminal->controlPort().connector.terminate();
        // Destruction has to end the listener by itself in the second round, and also cope with
        // one already terminated in the first.
        terminal.reset();
        EXPECT_LT(clock.seconds(), 1.5) << terminateFirst;
    }
}

}  // namespace
