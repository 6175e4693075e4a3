// The bridge's debug-and-trace instance as a client instance sees it through
// the export layer's in-process router: its name and properties, the
// "Statistics" group, reading and clearing counters, and bridges without an
// instance.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/bridge/idau_factory.h"
#include "opal/core/opal_value.h"
#include "opal/records/opal_instance_info.h"
#include "opal/records/opal_resource_group_info.h"
#include "opal/records/opal_resource_info.h"
#include "rvx/global_interface.h"
#include "rvx/opal/rvx_opal_global.h"
#include "runtime/interface_registry.h"
#include "tests/bus/bridge/bridge_fixture.h"
#include "tests/rvx/opal/router_test_support.h"

namespace qfx::testing {
namespace {

using opal::r0main::InstanceInfo;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalValue;
using opal::r0main::ResourceGroupInfo;
using opal::r0main::ResourceInfo;

// BridgeRig names its bridge "board:bridge". In the registry the name gains the prefix
// "component." and its colon becomes a dot. A lookup must use this form.
constexpr const char* kBridgeInstance = "component.board.bridge";

// One expected resource of the "Statistics" group, compared as exact text.
struct StatisticRow {
    const char* name;
    const char* description;
};

// The order counts: the first test compares row i with resource i and with entry i of the group's
// resource list. A new statistic therefore needs its row at the same position here. The last row
// must stay the tick period, because that test expects the type "numericFp" at the last index and
// an empty type before it. The lower-case "number" of cLastCacheWrite is part of the expected
// text.
constexpr StatisticRow kStatistics[] = {
    {"cReadAccess", "Number of incoming (no Channel) Read transactions."},
    {"cWriteAccess", "Number of incoming (no Channel) Write transactions."},
    {"cChannelRead", "Number of Channel Read transactions."},
    {"cChannelReadPrefetch", "Number of Channel Read prefetch-only."},
    {"cChannelReadBurst", "Number of Read burst transactions."},
    {"cCacheHitRead", "Number of Read DMI cache hits."},
    {"cLastCacheRead", "Number of Read last DMI cache hits."},
    {"cExclRead", "Number of incoming Exclusive Read calls."},
    {"cDeviceRead", "Number of Read calls downstream."},
    {"totDeviceTimeRead", "Total time serving Read transactions downstream (ticks)."},
    {"cChannelWrite", "Number of Channel Write transactions."},
    {"cChannelWritePrefetch", "Number of Channel Write prefetch-only."},
    {"cChannelWriteBurst", "Number of Write burst transactions."},
    {"cCacheHitWrite", "Number of Write DMI cache hits."},
    {"cLastCacheWrite", "number of Write last DMI cache hits."},
    {"cExclWrite", "Number of incoming Exclusive Write calls."},
    {"cDeviceWrite", "Number of Write calls downstream."},
    {"totDeviceTimeWrite", "Total time serving Write transactions downstream (ticks)."},
    {"cRevokeFromDevice", "Number of revokes from downstream."},
    {"totRevokeMonTime", "Total time serving revokes from the exclusive monitor (ticks)."},
    {"cRevokeReadOnWrite", "Number of revokes Read on Write."},
    {"cRevokeWriteOnRead", "Number of revokes Write on Read."},
    {"totRevokeRWTime", "Total time serving Read/Write revokes (ticks)."},
    {"maxReadChannelSize", "Max number of Read Channels."},
    {"maxWriteChannelSize", "Max number of Write Channels."},
    {"maxRevokeRoWSize", "Max size of Revoke Read on Write container."},
    {"maxReadCacheSize", "Max size of Read DMI cache container."},
    {"maxWriteCacheSize", "Max size of Write DMI cache container."},
    {"tick_period_ms", "Clock tick period in ms."},
};

// The export layer's engine: its global interface answers
// "loom.CAOpalInterface" with the process's router.
loom::SimulationEngine* exportEngine() {
    // The engine is shared by the whole process, so tests that build a BridgeRig on it register
    // the same instance name one after the other. Each rig has to be gone before the next test
    // builds its own.
    return &rvx::rvx_get_simulation_engine();
}

// A client instance on the same router, which asks the registry for the
// bridge and reads and writes its statistics by name.
struct StatisticsClient {
    // The registry's entry of `name`, with its properties; an empty entry
    // when it is not registered.
    InstanceInfo find(const std::string& name) {
        // The properties are requested too, because the registration test reads them from the
        // entry this returns.
        std::vector<InstanceInfo> list;
        client.throwingCaller.instanceRegistry_getList(list, "", true);
        // Names are compared whole, so an instance whose name merely begins with `name` is not
        // taken for it.
        for (const InstanceInfo& info : list)
            if (info.instName == name) return info;
        // The empty instName is how a caller recognises a missing instance; the report test relies
        // on it after the bridge has gone.
        return InstanceInfo{};
    }
    uint64_t read(uint64_t instId, const std::string& statistic) {
        // A resource is addressed as group and name joined by a dot, for example
        // "Statistics.cChannelRead".
        return client.readResourceNumeric(instId, "Statistics." + statistic);
    }
    // `value` is the raw 64-bit content. For tick_period_ms it must be the bit pattern of a
    // double, as bitsOf gives it.
    void write(uint64_t instId, const std::string& statistic, uint64_t value) {
        client.writeResource(instId, "Statistics." + statistic, value);
    }

    // The client joins the same router as the bridge under test, so it finds the bridge through
    // the registry without holding a pointer to it.
    rvx_opal_test::TestInstance client{rvx::rvx_get_opal_router(), "test.statistics_client"};
};

// Copies the bytes instead of converting the number: 0.5 gives 0x3FE0000000000000, where a cast
// would give 0.
uint64_t bitsOf(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A device read caching the page's 4 KiB grant, then `hits` reads inside it.
void readThroughCache(BridgeRig& rig, BridgeRoute<AccessRead>& reads, int hits) {
    // With this grant size the device offers 0x1000 to 0x1FFF around the first access. The call
    // makes hits + 1 channel reads but only one device read. The hits step by 4 from 0x1004, so
    // `hits` may be at most 1023 before the addresses leave the page.
    rig.device.grantBytes = 0x1000;
    uint8_t data[4] = {};
    reads.access(0x1000, data, 1, true);
    for (int hit = 0; hit < hits; ++hit) reads.access(0x1004 + 4 * hit, data);
}

TEST(BridgeOpalInstance, RegistersWithItsPropertiesAndListsTheStatistics) {
    BridgeRig rig({}, exportEngine());
    StatisticsClient statistics;
    const InstanceInfo info = statistics.find(kBridgeInstance);
    // Checked with ASSERT because the next lines dereference the instance.
    ASSERT_NE(rig.bridge.debugInstance(), nullptr);
    EXPECT_EQ(info.instId, rig.bridge.debugInstance()->getInstId());
    // Flags 2: a refused registration throws.
    EXPECT_EQ(rig.bridge.debugInstance()->defaultCaller, &rig.bridge.debugInstance()->throwingCaller);
    const std::pair<const char*, const char*> properties[] = {
        {"componentName", "QFXBusBridge"},
        {"componentType", "Bus"},
        {"version", "1.0"},
        {"description", "Bridge incoming transactions to a QFXDevice port."},
    };
    for (const auto& [name, text] : properties) {
        // The ASSERT stops the test with the property's name in the message; at() on a missing key
        // would throw instead.
        ASSERT_EQ(info.properties.count(name), 1u) << name;
        EXPECT_EQ(info.properties.at(name).getAsString(), text) << name;
    }

    const std::vector<ResourceGroupInfo>& groups = statistics.client.getResourceGroups(info.instId);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, "Statistics");
    EXPECT_EQ(groups[0].description, "Statistics of traffic passing through QFXBusBridge.");
    const std::vector<ResourceInfo>& resources = statistics.client.getResources(info.instId);
    // The sizes must agree before the loop, which uses the resource index to index kStatistics.
    ASSERT_EQ(resources.size(), std::size(kStatistics));
    for (size_t i = 0; i < resources.size(); ++i) {
        const ResourceInfo& resource = resources[i];
        EXPECT_EQ(resource.name, kStatistics[i].name);
        EXPECT_EQ(resource.description, kStatistics[i].description) << resource.name;
        EXPECT_EQ(resource.bitWidth, 64u) << resource.name;
        // Only the last resource, the tick period, holds a floating-point number; the others have
        // an empty type.
        EXPECT_EQ(resource.type, i + 1 == resources.size() ? "numericFp" : "") << resource.name;
        EXPECT_TRUE(resource.hasRegisterInfo) << resource.name;
        // The group must list the resource ids in the order in which the resources themselves are
        // listed.
        EXPECT_EQ(groups[0].resourceList.at(i), resource.rscId) << resource.name;
    }
}

TEST(BridgeOpalInstance, TickPeriodReadsAndWritesAsTheBitPatternOfItsDouble) {
    BridgeRig rig({}, exportEngine());
    StatisticsClient statistics;
    const uint64_t bridge = rig.bridge.debugInstance()->getInstId();
    // The default period is 0.000001 ms, which is one nanosecond.
    EXPECT_EQ(statistics.read(bridge, "tick_period_ms"), bitsOf(0.000001));
    statistics.write(bridge, "tick_period_ms", bitsOf(0.5));
    // Exact comparison of doubles is right here: the bits travel unchanged, and 0.5 has an exact
    // binary form.
    EXPECT_EQ(rig.bridge.counters().tickPeriodMs(), 0.5);
}

// A bridge on the export layer that writes its report into a folder of its
// own when the rig goes.
struct ReportingBridge {
    // The file name is made of the configured stem, the bridge's label and its serial; with serial
    // 3 it ends in "ctr-QFXBusBridge-bridge.3.log". The serial is known only once the bridge
    // exists, so the path is put together last.
    ReportingBridge() {
        QFXBusBridgeImpl::Settings settings;
        settings.countersFileName = folder.path + "ctr";
        rig = std::make_unique<BridgeRig>(settings, exportEngine());
        reportPath = folder.path + "ctr-QFXBusBridge-bridge." +
                     std::to_string(rig->bridge.counters().serial()) + ".log";
    }

    // Declared before the rig so that it is destroyed after it: the bridge writes its report while
    // it is being destroyed, and the folder must still exist then.
    OutputFolder folder;
    // Held by pointer so that a test can end the bridge early and read the report while the folder
    // is still there.
    std::unique_ptr<BridgeRig> rig;
    std::string reportPath;
};

// The counters move with a report to write: the client reads what the bridge
// counted, and a count it clears starts again and shows so in the report.
TEST(BridgeOpalInstance, ClientReadsAndClearsTheCountersBeforeTheReport) {
    ReportingBridge reporting;
    std::unique_ptr<BridgeRig>& rig = reporting.rig;
    const std::string& reportPath = reporting.reportPath;
    StatisticsClient statistics;
    const uint64_t bridge = rig->bridge.debugInstance()->getInstId();
    auto reads = rig->route<AccessRead>(0x1000);
    // One device read fills the cache and one read hits it, which makes the two channel reads, one
    // device read and one cache hit expected below.
    readThroughCache(*rig, *reads, 1);

    const std::pair<const char*, BridgeCounters::Id> moved[] = {
        {"cChannelRead", BridgeCounters::cChannelRead},
        {"cDeviceRead", BridgeCounters::cDeviceRead},
        {"cCacheHitRead", BridgeCounters::cCacheHitRead},
    };
    const uint64_t expected[] = {2, 1, 1};
    for (size_t i = 0; i < std::size(moved); ++i) {
        EXPECT_EQ(rig->counter(moved[i].second), expected[i]) << moved[i].first;
        EXPECT_EQ(statistics.read(bridge, moved[i].first), expected[i]) << moved[i].first;
    }
    // Times are measured because a counters file is configured. Only a positive value can be
    // expected, since the figure differs between runs.
    EXPECT_GT(statistics.read(bridge, "totDeviceTimeRead"), 0u);

    // Clears this one counter; the cache hit count keeps its value and goes on from 1.
    statistics.write(bridge, "cChannelRead", 0);
    EXPECT_EQ(rig->counter(BridgeCounters::cChannelRead), 0u);
    uint8_t data[4] = {};
    // 0x1008 lies in the range cached earlier, so this read is another hit: cChannelRead goes from
    // 0 to 1 and cCacheHitRead from 1 to 2.
    reads->access(0x1008, data);
    EXPECT_EQ(statistics.read(bridge, "cChannelRead"), 1u);
    EXPECT_EQ(statistics.read(bridge, "cCacheHitRead"), 2u);

    // The route goes first, because its destructor removes an observer from a channel that was
    // reached through the rig's bus.
    reads.reset();
    // Destroying the bridge writes the report, so the file can be read only after this line.
    rig.reset();
    const std::string report = readFile(reportPath);
    EXPECT_NE(report.find("\tnumber of Channel Read transactions: 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\tnumber of Read DMI cache hits: 2\n"), std::string::npos) << report;
    EXPECT_EQ(statistics.find(kBridgeInstance).instName, "");
}

// The report is written and its file closed before the instance leaves: a
// client told of the departure while the bridge goes finds it complete.
TEST(BridgeOpalInstance, TheReportIsCompleteWhenTheInstanceLeaves) {
    ReportingBridge reporting;
    std::unique_ptr<BridgeRig>& rig = reporting.rig;
    const std::string& reportPath = reporting.reportPath;
    StatisticsClient statistics;
    // The callback hears of registry changes in general; the flag limits the sample to those that
    // arrive while the bridge is being destroyed.
    bool destroying = false;
    std::string reportWhenLeft;
    statistics.client.addInstanceRegistryChangedCallback(
        [&](uint64_t, const std::map<std::string, OpalValue>&, uint64_t, uint64_t, bool, std::string&) {
            // Reads the file at the moment of the notification, inside the bridge's destruction,
            // which is the state a departing instance's client would find.
            if (destroying) reportWhenLeft = readFile(reportPath);
            return opal::r0main::E_ok;
        });
    destroying = true;
    rig.reset();
    destroying = false;
    // Needed besides the comparison below: if no notification came and no file existed, both texts
    // would be empty and would compare equal.
    EXPECT_NE(reportWhenLeft.find("Counters from QFXBusBridge-bridge: "), std::string::npos);
    // Equal texts show that nothing was added to the file after the client was told.
    EXPECT_EQ(reportWhenLeft, readFile(reportPath));
}

// Without an output the counters are inactive: counts still move and read,
// times and channel maxima stay 0.
TEST(BridgeOpalInstance, StatisticsReadMovingCountersWithoutACountersFile) {
    BridgeRig rig({}, exportEngine());
    StatisticsClient statistics;
    const uint64_t bridge = rig.bridge.debugInstance()->getInstId();
    auto reads = rig.route<AccessRead>(0x1000);
    // One device read and two hits give three channel reads, and the single grant gives a largest
    // read cache size of 1.
    readThroughCache(rig, *reads, 2);
    EXPECT_EQ(statistics.read(bridge, "cChannelRead"), 3u);
    EXPECT_EQ(statistics.read(bridge, "cCacheHitRead"), 2u);
    EXPECT_EQ(statistics.read(bridge, "maxReadCacheSize"), 1u);
    EXPECT_EQ(statistics.read(bridge, "totDeviceTimeRead"), 0u);
    EXPECT_EQ(statistics.read(bridge, "maxReadChannelSize"), 0u);
}

// An engine whose global interface offers no "loom.CAOpalInterface".
class EngineWithoutOpal : public loom::SimulationEngine {
public:
    loom::ComponentBase* getSystemComponent() override { return nullptr; }
    quorix::CAInterface* getGlobalInterface() override { return &global_; }

private:
    // The registry is left without entries, so a lookup of the router's interface finds nothing.
    quorix::CAInterfaceRegistry global_{"without opal"};
};

TEST(BridgeOpalInstance, NoInstanceWithoutTheInterfaceAndNothingPrinted) {
    EngineWithoutOpal withoutOpal;
    // Covers no engine at all and an engine without the interface. The casts give both list
    // elements one type, without which the braced list would not compile.
    for (loom::SimulationEngine* context : {static_cast<loom::SimulationEngine*>(nullptr),
                                            static_cast<loom::SimulationEngine*>(&withoutOpal)}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        {
            // The rig lives in an inner block so that its destruction also falls within the
            // captured output.
            BridgeRig rig({}, context);
            EXPECT_EQ(rig.bridge.debugInstance(), nullptr);
            auto reads = rig.route<AccessRead>(0x1000);
            readThroughCache(rig, *reads, 1);
            // The bridge works and counts as usual without an instance.
            EXPECT_EQ(rig.counter(BridgeCounters::cCacheHitRead), 1u);
        }
        // Fetching the text also ends the capture, which must happen before the next pass can
        // start a new one.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(BridgeOpalInstance, TheAttributionUnitsBridgeIsNamedAfterTheUnit) {
    // The unit builds a bridge of its own, whose instance name is the unit's path followed by
    // "bus_bridge". The unit is given zero regions, as only the naming matters here.
    IDAU<256> unit("top:idau", exportEngine(), buildIDAUParameterList(), {{"NUM_IDAU_REGION", "0"}});
    StatisticsClient statistics;
    const InstanceInfo info = statistics.find("component.top.idau.bus_bridge");
    ASSERT_NE(unit.bridge().debugInstance(), nullptr);
    EXPECT_EQ(info.instId, unit.bridge().debugInstance()->getInstId());
    // No access has been made through the unit, so the count read by way of the found id is still
    // 0.
    EXPECT_EQ(statistics.read(info.instId, "cReadAccess"), 0u);
}

}  // namespace
}  // namespace qfx::testing
