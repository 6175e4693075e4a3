// The bus mapper's four parameters: their codes, the report of values it
// does not accept, and the bindings each code makes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bus/dvm/snoop_request.h"
#include "tests/bus/interconnect/bus_mapper_fixture.h"

namespace qfx::testing {
namespace {

// These names serve both as parameter keys when a mapper is built and as text inside the expected
// reports, so the two uses cannot drift apart.
const char kUpstreamDVM[] = "handling_of_dvm_messages_from_upstream";
const char kDownstreamDVM[] = "handling_of_dvm_messages_from_downstream";
const char kSnoops[] = "handling_of_upstream_snoop_requests";
const char kBusMapChanges[] = "handling_of_upstream_busmapchanged";

// The pointer to member lets one loop read a different field of the mapper for each row.
struct CodeRow {
    const char* parameter;
    const char* value;
    int32_t BusMapperCore::*member;
    int32_t code;
};

TEST(BusMapperParameters, EachAcceptedValueGivesItsCode) {
    const CodeRow rows[] = {
        {kUpstreamDVM, "forward", &BusMapperCore::dvm_from_upstream, kHandlingForward},
        {kUpstreamDVM, "terminate", &BusMapperCore::dvm_from_upstream, kHandlingTerminate},
        {kUpstreamDVM, "handle", &BusMapperCore::dvm_from_upstream, kHandlingHandle},
        {kDownstreamDVM, "forward", &BusMapperCore::dvm_from_downstream, kHandlingForward},
        {kDownstreamDVM, "terminate", &BusMapperCore::dvm_from_downstream, kHandlingTerminate},
        {kDownstreamDVM, "handle", &BusMapperCore::dvm_from_downstream, kHandlingHandle},
        {kSnoops, "forward", &BusMapperCore::upstream_snoop_handling, kHandlingForward},
        {kSnoops, "terminate", &BusMapperCore::upstream_snoop_handling, kHandlingTerminate},
        {kSnoops, "handle", &BusMapperCore::upstream_snoop_handling, kHandlingHandle},
        {kBusMapChanges, "forward", &BusMapperCore::upstream_busmapchanged_handling, kBusMapChangeForward},
        {kBusMapChanges, "use_remapdecisiongroup", &BusMapperCore::upstream_busmapchanged_handling,
         kBusMapChangeUseDecisionGroup},
    };
    for (const CodeRow& row : rows) {
        SCOPED_TRACE(std::string(row.parameter) + "=" + row.value);
        // Each row builds a fresh mapper with just one parameter given; the other three keep their
        // defaults, which one slave port accepts.
        auto mapper = makeMapper<1, 1>({{row.parameter, row.value}});
        EXPECT_EQ((*mapper).*row.member, row.code);
    }
    // With one slave port and nothing given, all four fields hold 1. The check uses the plain
    // number rather than a named code, so renumbering the default shows up here.
    auto defaults = makeMapper<1, 1>();
    for (auto member :
         {&BusMapperCore::dvm_from_upstream, &BusMapperCore::dvm_from_downstream,
          &BusMapperCore::upstream_snoop_handling, &BusMapperCore::upstream_busmapchanged_handling})
        EXPECT_EQ((*defaults).*member, 1);
}

// What building a mapper printed, in a child process: a fatal report with
// nothing bound to "$control" yet ends the process.
struct Construction {
    std::string output;
    bool aborted;
};

// The port counts are template arguments, yet each instantiation has the same function type, so a
// table row can hold a pointer to the one it needs.
template <uint32_t N, uint32_t M>
Construction constructInChild(const loom::Params& params) {
    int fds[2];
    // The text "pipe failed" equals no expected output, neither the empty one nor one that starts
    // with "FATAL ERROR: ", so a failed pipe fails the row instead of passing as a silent build.
    if (pipe(fds) != 0) return {"pipe failed", false};
    const pid_t child = fork();
    if (child == 0) {
        // From here on, what the child writes to standard output goes into the pipe, where the
        // parent collects it.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        makeMapper<N, M>(params);
        // Reached only if the mapper was built. Leaving with _exit keeps the child from returning
        // into the parent's test loop and from running exit handlers it inherited.
        _exit(0);
    }
    // The parent must drop its own write end before reading. While it stays open, read never
    // reports end of file and the loop below would hang after the child is gone.
    close(fds[1]);
    Construction result{"", false};
    char buffer[512];
    // Reads until end of file, in pieces of up to 512 bytes that carry no terminator, hence the
    // append with a length. This comes before waitpid because a child blocked on a full pipe would
    // never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Only death by SIGABRT counts. A normal exit or another signal, such as a segmentation fault,
    // leaves this false.
    result.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return result;
}

const std::string kDVMAllowed =
    "Allowed values are:-\n"
    "    'terminate' -- terminate all DVM messages in the specified direction\n"
    "    'handle'    -- call the handleUpstreamDVMMessage/handleDownstreamDVMMessage behaviours\n"
    "                   on the QFXBusMapper control port.\n";
// Kept apart from the list above because the report offers 'forward' only when the mapper has one
// slave port; with several, the expected text stops after 'handle'.
const std::string kDVMForward =
    "    'forward'   -- forward all DVM messages in the specified direction across the QFXBusMapper\n";
const std::string kSnoopAllowed =
    "Allowed values are:-\n"
    "    'terminate' -- terminate all snoop requests\n";
const std::string kSnoopForward = "    'forward'   -- forward all snoop requests\n";
// Unlike the snoop and DVM texts, this one includes its heading with the value 'Forward' fixed, so
// a row that expects it must give exactly that value. It reads the same for one slave port and for
// several.
const std::string kBusMapChangeReport =
    "Parameter 'handling_of_upstream_busmapchanged' is an unknown value 'Forward'\n"
    "Allowed values are:-\n"
    "    'forward'                  -- forward all busmapchanged events upstream\n"
    "    'use_remapdecisiongroup'   -- breaks the recursion in propagating busmapchanged events upstream in "
    "rare\n"
    "                                  topologies with loops and uses a remapdecisiongroup to safely "
    "propagate the\n"
    "                                  event upstream.\n";

std::string unknown(const char* parameter, const std::string& text) {
    return std::string("Parameter '") + parameter + "' is an unknown value '" + text + "'\n";
}

struct ReportRow {
    const char* what;
    Construction (*construct)(const loom::Params&);
    loom::Params params;
    std::string report;  // empty: none
};

TEST(BusMapperParameters, UnacceptedValuesAreReportedAsOneFatalMessage) {
    // Starts from values that several slave ports accept and spoils only the bus-map one, so the
    // report must hold that part alone.
    loom::Params severalTerminate = terminateAll();
    severalTerminate[kBusMapChanges] = "Forward";
    loom::Params severalHandle = {{kUpstreamDVM, "handle"}, {kDownstreamDVM, "handle"}, {kSnoops, "handle"}};
    // The expected texts also fix the order: upstream DVM, downstream DVM, snoops, bus-map
    // changes. Two bad DVM values give two headings but share one list of allowed values. With
    // several slave ports 'forward' is itself refused, and so are omitted DVM and snoop values,
    // reported as ''; in the 256-port row only the downstream DVM and snoop values are named,
    // since 'terminate' is accepted upstream.
    const ReportRow rows[] = {
        {"capital Forward",
         constructInChild<1, 1>,
         {{kUpstreamDVM, "Forward"}},
         unknown(kUpstreamDVM, "Forward") + kDVMAllowed + kDVMForward},
        {"both DVM directions",
         constructInChild<1, 2>,
         {{kUpstreamDVM, "x"}, {kDownstreamDVM, "handled"}},
         unknown(kUpstreamDVM, "x") + unknown(kDownstreamDVM, "handled") + kDVMAllowed + kDVMForward},
        {"empty snoop text",
         constructInChild<1, 1>,
         {{kSnoops, ""}},
         unknown(kSnoops, "") + kSnoopAllowed + kSnoopForward},
        {"bus-map changes", constructInChild<1, 64>, {{kBusMapChanges, "Forward"}}, kBusMapChangeReport},
        {"all four",
         constructInChild<1, 1>,
         {{kUpstreamDVM, "a"}, {kDownstreamDVM, "b"}, {kSnoops, "c"}, {kBusMapChanges, "Forward"}},
         unknown(kUpstreamDVM, "a") + unknown(kDownstreamDVM, "b") + kDVMAllowed + kDVMForward +
             unknown(kSnoops, "c") + kSnoopAllowed + kSnoopForward + kBusMapChangeReport},
        {"several slave ports, defaults",
         constructInChild<3, 5>,
         {},
         unknown(kUpstreamDVM, "") + unknown(kDownstreamDVM, "") + kDVMAllowed + unknown(kSnoops, "") +
             kSnoopAllowed},
        {"several slave ports, forward given",
         constructInChild<256, 257>,
         {{kUpstreamDVM, "terminate"}, {kDownstreamDVM, "forward"}, {kSnoops, "forward"}},
         unknown(kDownstreamDVM, "forward") + kDVMAllowed + unknown(kSnoops, "forward") + kSnoopAllowed},
        {"several slave ports, bus-map changes", constructInChild<3, 5>, severalTerminate,
         kBusMapChangeReport},
        {"several slave ports, terminate", constructInChild<3, 5>, terminateAll(), ""},
        {"several slave ports, handle", constructInChild<3, 5>, severalHandle, ""},
        {"snoops handled", constructInChild<1, 1>, {{kSnoops, "handle"}}, ""},
    };
    for (const ReportRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Construction construction = row.construct(row.params);
        // The prefix appears once however many parameters are wrong, which shows that they share
        // one message. The report ends in its own newline, so the output ends in two.
        EXPECT_EQ(construction.output, row.report.empty() ? "" : "FATAL ERROR: " + row.report + "\n");
        EXPECT_EQ(construction.aborted, !row.report.empty());
    }
}

// Which way a behaviour that the mapper may pass on went.
enum class Crossing { Passed, Unbound, Mapper };

struct PassThroughRow {
    const char* upstreamDVM;
    const char* downstreamDVM;
    const char* snoops;
    // Follows the upstreamDVM column, while discoveryUp follows downstreamDVM: a direction is
    // named after the side its messages come from. So "terminate" with "forward" leaves the
    // downward call unbound and passes the upward one.
    Crossing discoveryDown;  // from the slave port towards the master ports
    Crossing discoveryUp;
    Crossing snoop;
};

TEST(BusMapperParameters, ForwardedDirectionsJoinTheSlavePortToEveryMasterPort) {
    using C = Crossing;
    const PassThroughRow rows[] = {
        {"forward", "forward", "forward", C::Passed, C::Passed, C::Passed},
        {"terminate", "terminate", "terminate", C::Unbound, C::Unbound, C::Unbound},
        {"forward", "terminate", "handle", C::Passed, C::Unbound, C::Mapper},
        {"terminate", "forward", "terminate", C::Unbound, C::Passed, C::Unbound},
        {"handle", "handle", "forward", C::Mapper, C::Mapper, C::Passed},
        {"handle", "forward", "terminate", C::Mapper, C::Passed, C::Unbound},
    };
    for (const PassThroughRow& row : rows) {
        SCOPED_TRACE(std::string(row.upstreamDVM) + "/" + row.downstreamDVM + "/" + row.snoops);
        // One slave port is needed for 'forward' to be accepted; two master ports show whether a
        // call reaches both.
        auto mapper = makeMapper<1, 2>(
            {{kUpstreamDVM, row.upstreamDVM}, {kDownstreamDVM, row.downstreamDVM}, {kSnoops, row.snoops}});
        MapperOwner owner(*mapper, {true, true, true});
        MapperUpstream upstream(mapper->slavePort(0));
        MapperDownstream first(mapper->masterPort(0));
        MapperDownstream last(mapper->masterPort(1));
        FakeVisitor visitor;
        ACE::SnoopRequest request{};

        auto& down = upstream.port.connector.discoverDownstreamChildDVMNodes;
        EXPECT_EQ(down.isUnbound(), row.discoveryDown == C::Unbound);
        if (!down.isUnbound()) down(&visitor);
        // A passed discovery must arrive once at each master port. In the Mapper case the call is
        // bound and made, yet both counts stay 0 because it ends in the mapper.
        const size_t downPassed = row.discoveryDown == C::Passed ? 1 : 0;
        EXPECT_EQ(first.discoveries.size(), downPassed);
        EXPECT_EQ(last.discoveries.size(), downPassed);

        // Upward calls start from the second master port, so a binding made only for the first
        // would fail here.
        auto& up = last.port.connector.discoverUpstreamParentDVMNodes;
        EXPECT_EQ(up.isUnbound(), row.discoveryUp == C::Unbound);
        if (!up.isUnbound()) up(&visitor);
        EXPECT_EQ(upstream.discoveries.size(), row.discoveryUp == C::Passed ? 1u : 0u);

        auto& snoop = last.port.connector.aceSnoopRequest;
        EXPECT_EQ(snoop.isUnbound(), row.snoop == C::Unbound);
        if (!snoop.isUnbound()) snoop(&request);
        EXPECT_EQ(upstream.snoops.size(), row.snoop == C::Passed ? 1u : 0u);
        // A handled snoop must land with the owner and not upstream; with "forward" the two counts
        // swap, and with "terminate" both are 0.
        EXPECT_EQ(owner.snoops.size(), row.snoop == C::Mapper ? 1u : 0u);
    }
}

TEST(BusMapperParameters, OnlySlavePortZeroTakesDownstreamDiscoveries) {
    // With three slave ports the DVM and snoop parameters must be given, and not as 'forward', or
    // building the mapper would end in a fatal report.
    auto mapper =
        makeMapper<3, 5>({{kUpstreamDVM, "handle"}, {kDownstreamDVM, "terminate"}, {kSnoops, "terminate"}});
    MapperUpstream zero(mapper->slavePort(0));
    MapperUpstream one(mapper->slavePort(1));
    EXPECT_FALSE(zero.port.connector.discoverDownstreamChildDVMNodes.isUnbound());
    EXPECT_TRUE(one.port.connector.discoverDownstreamChildDVMNodes.isUnbound());
}

TEST(BusMapperParameters, BusMapChangesOfEveryMasterPortReachTheMapperInBothModes) {
    for (const char* mode : {"forward", "use_remapdecisiongroup"}) {
        SCOPED_TRACE(mode);
        auto mapper = makeMapper<1, 2>({{kBusMapChanges, mode}});
        MapperDownstream first(mapper->masterPort(0));
        MapperDownstream last(mapper->masterPort(1));
        // Only the binding is checked, and no event is sent, so the test does not tell the two
        // modes apart beyond both being bound.
        EXPECT_FALSE(first.port.connector.busMapChanged.isUnbound());
        EXPECT_FALSE(last.port.connector.busMapChanged.isUnbound());
    }
}

}  // namespace
}  // namespace qfx::testing
