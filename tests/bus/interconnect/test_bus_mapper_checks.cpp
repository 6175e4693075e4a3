// The bus mapper's diagnostics: the check of the DVM handling bindings, the
// state dump and the deadlock trace source's fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string>

#include "tests/bus/interconnect/bus_mapper_fixture.h"

namespace qfx::testing {
namespace {

// Runs the bus mapper's diagnostic calls and compares their texts character by character, so a
// changed word or space in the mapper needs the same change here. The binding cases pair a DVM
// handling for each direction with the hooks an owner offers, then look at standard error and at
// the messages reaching the parent; a further case lets a controller end the process on such a
// message. The dump cases run no discovery: they write node lists and setting codes straight into
// the mapper and read back what it prints.
const char kHeading[] = "board.mapper: *** ERROR detected on what is bound to the control port.\n";
// The names cross over: messages from downstream need the method beginning with handleUpstream,
// messages from upstream the one beginning with handleDownstream. Take care not to swap the two
// texts.
const std::string kDownstreamUnbound =
    "The parameter handling_of_dvm_messages_from_downstream is set to pass\n"
    "DVM messages from downstream to the control port's method named:-\n"
    "      handleUpstreamDVMMessageFromDownstream\n"
    "however, the method is not bound!\n";
const std::string kUpstreamUnbound =
    "The parameter handling_of_dvm_messages_from_upstream is set to pass\n"
    "DVM messages from upstream to the control port's method named:-\n"
    "      handleDownstreamDVMMessageFromUpstream\n"
    "however, the method is not bound!\n";

struct CheckRow {
    const char* upstreamDVM;
    const char* downstreamDVM;
    // The second flag supplies the handler for messages from downstream and the third the one for
    // messages from upstream, the reverse of the order of the two strings above.
    MapperOwner::Hooks hooks;
    std::string explanation;  // empty: the check passes silently
};

TEST(BusMapperChecks, HandledDirectionsNeedTheirOwnerBehaviour) {
    const MapperOwner::Hooks none{true, false, false};
    const MapperOwner::Hooks both{true, true, true};
    // Only "handle" needs a hook, and only for its own direction. When both are missing, the
    // downstream text comes first. Hooks that no setting uses do no harm, as the last row shows.
    const CheckRow rows[] = {
        {"forward", "handle", {true, true, false}, ""},
        {"forward", "handle", none, kDownstreamUnbound},
        {"handle", "terminate", none, kUpstreamUnbound},
        {"handle", "handle", none, kDownstreamUnbound + kUpstreamUnbound},
        {"handle", "handle", {true, false, true}, kDownstreamUnbound},
        {"handle", "handle", both, ""},
        {"forward", "terminate", none, ""},
        {"terminate", "forward", both, ""},
    };
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(std::string(row.upstreamDVM) + "/" + row.downstreamDVM);
        auto mapper = makeMapper<1, 1>({{"handling_of_dvm_messages_from_upstream", row.upstreamDVM},
                                        {"handling_of_dvm_messages_from_downstream", row.downstreamDVM}});
        // Both must be attached before the check: the owner decides which methods are bound, and
        // the parent records the messages sent.
        MapperOwner owner(*mapper, row.hooks);
        MapperParent parent(*mapper);
        ::testing::internal::CaptureStderr();
        mapper->checkDVMHandlingBindings();
        // The capture ends before the row is judged, so the `continue` for silent rows cannot
        // leave it open; GoogleTest allows only one capture of standard error at a time.
        const std::string standardError = ::testing::internal::GetCapturedStderr();
        if (row.explanation.empty()) {
            EXPECT_EQ(standardError, "");
            EXPECT_TRUE(parent.messages.empty());
            continue;
        }
        EXPECT_EQ(standardError, kHeading + row.explanation + "\nOnly option is to exit (ungracefully)!\n");
        using Messages = std::vector<std::pair<std::string, int>>;
        // The parent gets the explanation with severity -2 but without the closing line about
        // exiting. It merely records the message, so the check returns and the loop can go on.
        EXPECT_EQ(parent.messages, (Messages{{kHeading + row.explanation, -2}}));
    }
}

// The run's controller: shuts the run down with status 1 on a fatal message.
struct ExitingController {
    explicit ExitingController(BusMapperCore& mapper) {
        // The handler is bound before the port is connected, so it is in place as soon as the
        // mapper can send a message.
        loom::bindBehaviour<&ExitingController::message>(port.connector.message, this);
        port.connectTo(mapper.findPort("$control"));
    }
    void message(const std::string&, int severity) {
        if (severity == -2) std::exit(1);
    }
    loom::LOOMControlProtocol port;
};

TEST(BusMapperChecksDeathTest, UnboundHandlerEndsTheRunThroughTheController) {
    auto mapper = makeMapper<1, 1>({{"handling_of_dvm_messages_from_downstream", "handle"}});
    // An owner with default hooks has no handler for messages from downstream, which is what makes
    // the check fail.
    MapperOwner owner(*mapper);
    // The statement runs in a child process, so the exit does not end the test program. The
    // pattern includes the closing line, which means that the whole text must be written before
    // the fatal message is sent.
    EXPECT_EXIT(
        {
            ExitingController controller(*mapper);
            mapper->checkDVMHandlingBindings();
        },
        ::testing::ExitedWithCode(1), "however, the method is not bound!\n\nOnly option is to exit");
}

std::string dump(BusMapperCore& mapper, const std::string& indent = "  ") {
    std::ostringstream out;
    mapper.printDVMNodes(out, indent);
    return out.str();
}

TEST(BusMapperChecks, DumpBeforeDiscoveryShowsBothListsUninitialised) {
    auto mapper = makeMapper<1, 1>();
    // A list that was never filled says "uninitialised". No owner is attached, so the first line
    // ends after the four settings.
    EXPECT_EQ(dump(*mapper),
              "board.mapper: dvm_from_upstream:forward dvm_from_downstream:forward "
              "upstream_snoop_handling:forward upstream_busmapchanged_handling:forward\n"
              "  Upstream nodes:-\n"
              "      uninitialised\n"
              "\n"
              "  Downstream nodes:-\n"
              "      uninitialised\n");
}

TEST(BusMapperChecks, DumpListsTheNodesFoundAndTheOwnersHandlers) {
    auto mapper = makeMapper<1, 2>({{"handling_of_dvm_messages_from_upstream", "terminate"},
                                    {"handling_of_dvm_messages_from_downstream", "handle"},
                                    {"handling_of_upstream_snoop_requests", "handle"},
                                    {"handling_of_upstream_busmapchanged", "use_remapdecisiongroup"}});
    // With all hooks bound, the first line gains two "implemented" entries. They follow the
    // bindings and not the settings: the upstream handler is listed although that direction is set
    // to "terminate".
    MapperOwner owner(*mapper, {true, true, true});
    FakeDVMNode cpu("board.cpu");
    FakeDVMNode alias("board.alias");
    FakeDVMNode memory("board.memory");
    // The alias gives the cpu as its identity, so its line shows the cpu's address next to its own
    // name and id.
    alias.identity = &cpu;
    mapper->upstream_dvm_nodes.initialised = true;
    // The numbers are the id and then the port, while the dump prints the port first: 5, 0 becomes
    // "port:  0 id:5". The last value is true for upstream nodes and false for downstream ones.
    mapper->upstream_dvm_nodes.records = {{mapper.get(), &cpu, 5, 0, true},
                                          {mapper.get(), &alias, 12, 0, true}};
    mapper->downstream_dvm_nodes.initialised = true;
    mapper->downstream_dvm_nodes.records = {{mapper.get(), &memory, 0, 1, false}};

    std::ostringstream cpuArc, memoryArc;
    // Addresses differ from run to run, so the expected text is built here with the same width of
    // 12 that the dump uses.
    cpuArc << std::setw(12) << static_cast<const void*>(&cpu);
    memoryArc << std::setw(12) << static_cast<const void*>(&memory);
    EXPECT_EQ(dump(*mapper, ""),
              "board.mapper: dvm_from_upstream:terminate dvm_from_downstream:handle "
              "upstream_snoop_handling:handle upstream_busmapchanged_handling:use_remapdecisiongroup "
              "handleUpstreamDVMMessage:implemented handleDownstreamDVMMessage:implemented\n"
              "Upstream nodes:-\n"
              "    port:  0 id:5 arc:" +
                  cpuArc.str() +
                  " name:board.cpu\n"
                  "    port:  0 id:12 arc:" +
                  cpuArc.str() +
                  " name:board.alias\n"
                  "\n"
                  "Downstream nodes:-\n"
                  "    port:  1 id:0 arc:" +
                  memoryArc.str() + " name:board.memory\n");
}

TEST(BusMapperChecks, DumpAfterAnEmptyDiscoveryListsNoNodes) {
    auto mapper = makeMapper<1, 1>();
    // Marked as initialised but left empty: only the headings appear, which sets "nothing found"
    // apart from "not searched yet".
    mapper->upstream_dvm_nodes.initialised = true;
    mapper->downstream_dvm_nodes.initialised = true;
    EXPECT_EQ(dump(*mapper, ""),
              "board.mapper: dvm_from_upstream:forward dvm_from_downstream:forward "
              "upstream_snoop_handling:forward upstream_busmapchanged_handling:forward\n"
              "Upstream nodes:-\n"
              "\n"
              "Downstream nodes:-\n");
}

struct SettingRow {
    int32_t code;
    const char* dvm;
    const char* snoop;
    const char* busMapChange;
};

TEST(BusMapperChecks, DumpNamesEveryCodeOfEverySetting) {
    // The columns part ways outside the named codes: 4 and -1 print "error" for DVM but "ERROR"
    // for the other two. The bus map setting has no name for 3, so it already prints "ERROR"
    // there.
    const SettingRow rows[] = {
        {0, "error", "error", "error"},
        {1, "forward", "forward", "forward"},
        {2, "terminate", "terminate", "use_remapdecisiongroup"},
        {3, "handle", "handle", "ERROR"},
        {4, "error", "ERROR", "ERROR"},
        {-1, "error", "ERROR", "ERROR"},
    };
    auto mapper = makeMapper<1, 1>();
    for (const SettingRow& row : rows) {
        SCOPED_TRACE(row.code);
        // Writing the fields directly reaches codes that have no name, such as -1. One mapper
        // serves all rows because each dump reads the current values.
        mapper->dvm_from_upstream = row.code;
        mapper->dvm_from_downstream = row.code;
        mapper->upstream_snoop_handling = row.code;
        mapper->upstream_busmapchanged_handling = row.code;
        const std::string text = dump(*mapper);
        // Only the first line depends on the settings, so the text is cut at the first line break.
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  std::string("board.mapper: dvm_from_upstream:") + row.dvm +
                      " dvm_from_downstream:" + row.dvm + " upstream_snoop_handling:" + row.snoop +
                      " upstream_busmapchanged_handling:" + row.busMapChange);
    }
}

TEST(BusMapperChecks, ControlPortAndDVMNodeDumpAlike) {
    auto mapper = makeMapper<1, 1>();
    MapperOwner owner(*mapper);
    std::ostringstream throughControl, throughNode;
    // The same mapper and indent are used for all three ways in: the owner's control port, the
    // DVMNode interface and the direct call. Any difference therefore comes from the way in.
    owner.control.connector.printDVMNodes(throughControl, "> ");
    static_cast<DVMNode&>(*mapper).dump(throughNode, "> ");
    EXPECT_EQ(throughControl.str(), dump(*mapper, "> "));
    EXPECT_EQ(throughNode.str(), throughControl.str());
}

}  // namespace
}  // namespace qfx::testing
