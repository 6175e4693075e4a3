// The bus bridge's counters, their report and file names, the "BRIDGE_DMI"
// events and the dump of the direct-memory cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "framework/trace/component_trace.h"
#include "tests/bus/bridge/bridge_fixture.h"
#include "tests/bus/trace_field_probe.h"

namespace qfx::testing {
namespace {

using BC = BridgeCounters;

// Times, clock figures and host pointers vary from run to run.
std::string masked(const std::string& text) {
    // Keeps the label up to "(ms): " or "(ns): " and replaces the rest of the line, so "(ns):
    // 1234" becomes "(ns): <figure>".
    static const std::regex figure(R"(((\(ms\)|\(ns\)): )[^\n]*)");
    // Matches a hexadecimal field only when a decimal latency and r or w follow it. In
    // "0x1000,0x1fff,0x7f00,3,r,0x0" just 0x7f00 is replaced; the range end stays, because the
    // field after it is hexadecimal.
    static const std::regex pointer(R"(,0x[0-9a-f]+,(\d+),([rw]),)");
    const std::string figures = std::regex_replace(text, figure, "$1<figure>");
    return std::regex_replace(figures, pointer, ",<pointer>,$1,$2,");
}

// Moves every counter at least once.
void scriptedRun(BridgeRig& rig) {
    // The device now grants the whole 4 KiB page around each access, for reading and writing
    // alike.
    rig.device.grantBytes = 0x1000;
    // Sixteen bytes hold the longest transfer below, a burst of 4 beats of 4 bytes.
    uint8_t data[16] = {};
    // Both routes stay attached through the run, so that an access on one can revoke what the
    // other was granted.
    auto reads = rig.route<AccessRead>(0x1000);
    auto writes = rig.route<AccessWrite>(0x1000);
    writes->access(0x1000, data, 1, true);       // device write, caches both grants
    reads->access(0x1000, data, 1, true, true);  // cache hit, revokes the write routes
    reads->access(0x1004, data);                 // last-range hit
    writes->access(0x1008, data);                // write hit, revokes the read routes
    writes->access(0x100C, data);                // last-range hit
    reads->access(0x1000, data, 0);              // prefetch only
    writes->access(0x1000, data, 0);
    reads->access(0x1000, data, 4);  // bursts (hits)
    writes->access(0x1000, data, 4);
    TransactionAttributes exclusive;
    // The flag belongs to the route's key, so exclusive accesses need routes of their own. Each is
    // a temporary that detaches at the end of its statement.
    exclusive.flags = attr::EXCLUSIVE;
    rig.route<AccessRead>(0x2000, false, exclusive)->access(0x2000, data);
    rig.route<AccessWrite>(0x2000, false, exclusive)->access(0x2000, data);
    // Revokes the second page from the device's side, which is what moves the count of revokes
    // from downstream.
    rig.bridge.control.connector.revokePrefetch(0x2000, 0x2FFF);
}

TEST(BridgeStatistics, ReportAfterAScriptedRun) {
    OutputFolder folder;
    std::string reportPath;
    {
        // The inner block ends the bridge, and so writes the report, before the file is compared.
        QFXBusBridgeImpl::Settings settings;
        settings.countersFileName = folder.path + "ctr";
        BridgeRig rig(settings);
        reportPath = folder.path + "ctr-QFXBusBridge-bridge." +
                     std::to_string(rig.bridge.counters().serial()) + ".log";
        scriptedRun(rig);
        // The report's time figures are masked for the comparison, so that they are not zero has
        // to be checked here.
        EXPECT_GT(rig.counter(BC::totDeviceTimeRead), 0u);
        EXPECT_GT(rig.counter(BC::totRevokeRWTime), 0u);
        // The first read route samples 0 and the exclusive one samples 1; the two channels then
        // attached are not sampled again.
        EXPECT_EQ(rig.counter(BC::maxReadChannelSize), 1u);  // sampled before a channel is attached
        EXPECT_EQ(readFile(reportPath), "");                 // written when the bridge goes
    }
    // With times masked, the counts and the wording must match the stored text exactly.
    EXPECT_EQ(masked(readFile(reportPath)), readFile(ZRK_BUS_BRIDGE_GOLDEN_DIR "/bridge_counters.txt"));
}

TEST(BridgeStatistics, WithoutOutputTheCountersMoveButNothingIsTimedOrReported) {
    BridgeRig rig;
    EXPECT_FALSE(rig.bridge.counters().active());
    scriptedRun(rig);
    // Four reads on the long-lived route, the prefetch and the burst counting once each, and one
    // exclusive read.
    EXPECT_EQ(rig.counter(BC::cChannelRead), 5u);
    EXPECT_EQ(rig.counter(BC::cDeviceWrite), 2u);
    // These are the times and channel maxima, which move only while the counters are active.
    for (BC::Id untouched : {BC::totDeviceTimeRead, BC::totDeviceTimeWrite, BC::totRevokeRWTime,
                             BC::maxReadChannelSize, BC::maxWriteChannelSize})
        EXPECT_EQ(rig.counter(untouched), 0u) << BC::statistic(untouched).name;
}

TEST(BridgeStatistics, FilesAreNamedAfterLabelAndProcessWideSerial) {
    OutputFolder folder;
    QFXBusBridgeImpl::Settings settings;
    settings.countersFileName = folder.path + "ctr";
    // Kept outside the block because the file names are built after both bridges have gone. The
    // value is read from the bridge, since bridges of earlier tests have already used up serials.
    uint32_t first = 0;
    {
        QFXBusBridgeImpl b1("board:b1", nullptr, settings);
        // Built directly after b1, so it takes the next serial; the two files differ in both label
        // and serial.
        QFXBusBridgeImpl b2("board:b2", nullptr, settings);
        first = b1.counters().serial();
        EXPECT_EQ(b2.counters().serial(), first + 1);
    }
    // The label in the name is the part of the instance path after the colon: "board:b1" gives
    // "b1".
    const std::string one = readFile(folder.path + "ctr-QFXBusBridge-b1." + std::to_string(first) + ".log");
    const std::string two =
        readFile(folder.path + "ctr-QFXBusBridge-b2." + std::to_string(first + 1) + ".log");
    EXPECT_NE(one.find("Counters from QFXBusBridge-b1: \n"), std::string::npos);
    EXPECT_NE(two.find("Counters from QFXBusBridge-b2: \n"), std::string::npos);
}

TEST(BridgeStatistics, TheDebuggerReadsAndWritesStatistics) {
    BridgeRig rig;
    uint8_t data[4];
    rig.route<AccessRead>(0x1000)->access(0x1000, data);
    BridgeCounters& counters = rig.bridge.counters();
    EXPECT_EQ(counters.readStatistic(BC::cChannelRead), 1u);
    // After the clear the second read brings the count back to 1; without it the count would be 2.
    counters.writeStatistic(BC::cChannelRead, 0);
    rig.route<AccessRead>(0x1000)->access(0x1000, data);
    EXPECT_EQ(counters.readStatistic(BC::cChannelRead), 1u);
    // The period is read as the bits of its double, not as a rounded integer.
    EXPECT_EQ(counters.readStatistic(BC::kTickPeriodIndex), 0x3EB0C6F7A0B5ED8Du);  // 0.000001
    EXPECT_STREQ(BC::statistic(BC::kTickPeriodIndex).name, "tick_period_ms");
    EXPECT_STREQ(BC::statistic(BC::cLastCacheWrite).description, "number of Write last DMI cache hits.");
}

TEST(BridgeStatistics, DirectMemoryEvents) {
    BridgeRig rig;
    rig.device.grantBytes = 0x1000;
    // Six probes on one event source, each recording one field. Index i in each of them therefore
    // belongs to the same event. They are set up before the first access so that no event is
    // missed.
    FieldProbe op(rig.bridge.dmiTrace(), "Op"), access(rig.bridge.dmiTrace(), "Access"),
        address(rig.bridge.dmiTrace(), "ADDR"), first(rig.bridge.dmiTrace(), "R_START"),
        last(rig.bridge.dmiTrace(), "R_END"), pointer(rig.bridge.dmiTrace(), "R_PTR");
    uint8_t data[4];
    rig.route<AccessRead>(0x1000)->access(0x1234, data);
    // Zero beats make this a prefetch without data, which the trace marks with a lower-case 'r'.
    rig.route<AccessRead>(0x3000)->access(0x3000, data, 0);
    rig.bridge.control.connector.revokePrefetch(0x1000, 0x1FFF);
    struct Event {
        char op, access;
        uint64_t address, first, last, pointer;
    };
    // The device maps an address to its memory modulo 64 KiB, so the pointer granted for page
    // 0x1000 is this base plus 0x1000.
    const uint64_t host = reinterpret_cast<uint64_t>(rig.device.memory.data());
    // Each access gives a 'D' event without a range, then one 'N' event each for the read and the
    // write grant. 0x1234 is rounded down to its page, giving 0x1000 to 0x1FFF. The revoke comes
    // last as 'I', with its range but neither address nor pointer.
    const Event events[] = {{'D', 'R', 0x1234, 0, 0, 0},
                            {'N', 'R', 0x1234, 0x1000, 0x1FFF, host + 0x1000},
                            {'N', 'W', 0x1234, 0x1000, 0x1FFF, host + 0x1000},
                            {'D', 'r', 0x3000, 0, 0, 0},
                            {'N', 'R', 0x3000, 0x3000, 0x3FFF, host + 0x3000},
                            {'N', 'W', 0x3000, 0x3000, 0x3FFF, host + 0x3000},
                            {'I', 'I', 0, 0x1000, 0x1FFF, 0}};
    // A missing event ends the test here, before the loop asks the probes for entries they do not
    // have.
    ASSERT_EQ(op.count(), std::size(events));
    for (std::size_t i = 0; i < std::size(events); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(op.number(i), static_cast<uint64_t>(events[i].op));
        EXPECT_EQ(access.number(i), static_cast<uint64_t>(events[i].access));
        EXPECT_EQ(address.number(i), events[i].address);
        EXPECT_EQ(first.number(i), events[i].first);
        EXPECT_EQ(last.number(i), events[i].last);
        EXPECT_EQ(pointer.number(i), events[i].pointer);
    }
}

TEST(BridgeStatistics, CacheDump) {
    const char kHeader[] = "Range start, Range end incl, Pointer, Latency, R/W, Attributes\n";
    BridgeRig rig;
    std::ostringstream empty;
    rig.bridge.cache().dumpTo(empty);
    // An empty cache still prints the column header.
    EXPECT_EQ(empty.str(), kHeader);

    rig.device.grantBytes = 0x1000;
    TransactionAttributes nonSecure;
    // This flag appears as 0x800 in the attributes column; the route without it shows 0x0.
    nonSecure.flags = attr::SECURITY_BIT0;
    uint8_t data[4];
    rig.route<AccessRead>(0x1000, false, nonSecure)->access(0x1000, data);
    rig.route<AccessRead>(0x3000)->access(0x3000, data);
    std::ostringstream dump;
    rig.bridge.cache().dumpTo(dump);
    // Each read yields two lines, because the device grants reading and writing together. Lines
    // run by address, with r before w, and 3 is the latency the device reports.
    EXPECT_EQ(masked(dump.str()), std::string(kHeader) +
                                      "0x1000,0x1fff,<pointer>,3,r,0x800\n"
                                      "0x1000,0x1fff,<pointer>,3,w,0x800\n"
                                      "0x3000,0x3fff,<pointer>,3,r,0x0\n"
                                      "0x3000,0x3fff,<pointer>,3,w,0x0\n");

    QFXBusBridgeImpl::Settings full;
    // Selects the container that reports itself as type 2; the attributes must appear in its dump
    // as well.
    full.dmiContainerType = "FullAttr";
    BridgeRig byAttributes(full);
    byAttributes.device.grantBytes = 0x1000;
    byAttributes.route<AccessRead>(0x1000, false, nonSecure)->access(0x1000, data);
    std::ostringstream fullDump;
    byAttributes.bridge.cache().dumpTo(fullDump);
    EXPECT_NE(fullDump.str().find(",3,r,0x800\n"), std::string::npos);
    EXPECT_EQ(byAttributes.bridge.cache().containerType(), 2u);
}

TEST(BridgeStatistics, DumpInputWritesTheFileOnAssertion) {
    OutputFolder folder;
    QFXBusBridgeImpl::Settings settings;
    settings.dumpDmiFileName = folder.path + "dmi";
    BridgeRig rig(settings);
    // Released comes first to show that it writes nothing: the folder must hold exactly one file
    // after the assertion.
    rig.bridge.dump_dmi.connector.setValue(loom::SignalState::Released);
    rig.bridge.dump_dmi.connector.setValue(loom::SignalState::Asserted);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    // Must hold before names[0] is used below.
    ASSERT_EQ(names.size(), 1u);
    // The six two-digit groups vary from run to run, so only the shape of the name is checked.
    EXPECT_TRUE(std::regex_match(
        names[0], std::regex(R"(dmi-QFXBusBridge-bridge\.\d\d-\d\d-\d\d-\d\d-\d\d-\d\d\.log)")))
        << names[0];
}

}  // namespace
}  // namespace qfx::testing
