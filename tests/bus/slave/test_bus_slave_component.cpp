/*
 * Follows a bus slave from creation to destruction without a simulation context. The factory turns
 * parameter strings into a size and a width code, construction publishes the ports and default
 * maps, and configure() takes over a record and derives the gates from it. Downstream calls are
 * observed in a fake device's log. Reset and destruction are observed through a master's channel,
 * which must first have forwarded a request, so that it ends at a page of the slave and has
 * something to invalidate.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bus/slave/bus_slave_factory.h"
#include "tests/bus/slave/slave_fixture.h"

namespace {

using qfx::BusSlave;
using qfx::testing::FakeDevice;
using qfx::testing::makeSlave;

struct SlaveDeleter {
    void operator()(loom::ComponentBase* component) const { delete component; }
};

TEST(BusSlaveFactory, ReadsSizeAndAccessWidth) {
    struct Case {
        loom::Params params;
        uint64_t size;
        int32_t widthCode;
    };
    // The width code is the base-2 logarithm of the byte count, so 16 gives 4. Widths other than
    // 1, 2, 4, 8 and 16 give -1, while a missing parameter gives 3. Sizes parse as decimal or with
    // a 0x prefix.
    const Case cases[] = {
        {{}, 0, 3},
        {{{"size", "0x10000"}}, 0x10000, 3},
        {{{"max_access_width", "1"}}, 0, 0},
        {{{"max_access_width", "2"}}, 0, 1},
        {{{"max_access_width", "4"}}, 0, 2},
        {{{"max_access_width", "8"}}, 0, 3},
        {{{"max_access_width", "16"}, {"size", "4096"}}, 4096, 4},
        {{{"max_access_width", "3"}}, 0, -1},
        {{{"max_access_width", "0"}}, 0, -1},
        {{{"max_access_width", "32"}}, 0, -1},
    };
    qfx::BusSlaveFactory* factory = qfx::createBusSlaveFactory();
    EXPECT_EQ(factory->getNumberOfEntries(), 0u);
    for (const Case& c : cases) {
        // The test owns the returned component; this holder deletes it at the end of each pass,
        // before the factory is released.
        std::unique_ptr<loom::ComponentBase, SlaveDeleter> component(
            factory->instantiate("board:slave", nullptr, c.params));
        auto* slave = dynamic_cast<BusSlave*>(component.get());
        ASSERT_NE(slave, nullptr);
        EXPECT_EQ(slave->size(), c.size);
        EXPECT_EQ(slave->maxAccessWidth(), c.widthCode) << c.widthCode;
    }
    factory->release();
}

TEST(BusSlaveConstruction, PublishesPortsWithDefaults) {
    auto slave = makeSlave(0x8000, 3);
    EXPECT_EQ(slave->findPort("qfxbus_s"), &slave->busPort());
    EXPECT_EQ(slave->findPort("device"), &slave->devicePort());
    EXPECT_EQ(slave->findPort("control"), &slave->controlPort());
    EXPECT_EQ(slave->findPort("reset"), &slave->resetPort());

    const qfx::slave_config_t& config = slave->config();
    // Bit 18 is set in this mask; clearing it would make plainServed() false.
    EXPECT_EQ(config.requestClassMask, 0x00C5F83Fu);
    // Or-ing the five switches lets one comparison prove that each of them is zero.
    EXPECT_EQ(config.atomicsDownstream | config.atomicOperations | config.bridge |
                  config.exclusivesDownstream | config.trackedMemory,
              0);
    EXPECT_EQ(config.reserved, 0u);
    using Entries = std::map<uint64_t, uint32_t>;
    // One entry at 0 covers the whole space, so a slave without any setAccess() call sends every
    // request to its device.
    EXPECT_EQ(slave->readDecisions().entries(), (Entries{{0, qfx::DO_DOWNSTREAM_BUS_ACCESS}}));
    EXPECT_EQ(slave->writeDecisions().entries(), (Entries{{0, qfx::DO_DOWNSTREAM_BUS_ACCESS}}));
    ASSERT_EQ(slave->storageMap().entries().size(), 1u);
    EXPECT_EQ(slave->storageMap().entries().begin()->second.kind, 0);

    // The fill template holds zeros, one block for reading and writing.
    const qfx::RegionRecord& fill = slave->fillTemplate().regionAt(0);
    ASSERT_NE(fill.readStorage, nullptr);
    EXPECT_EQ(fill.readStorage, fill.writeStorage);
    EXPECT_EQ(std::vector<uint8_t>(fill.readStorage, fill.readStorage + 4096), std::vector<uint8_t>(4096, 0));
    EXPECT_TRUE(slave->plainServed());
    EXPECT_EQ(slave->fastSizeLimit(), 3u);
}

TEST(BusSlaveConstruction, MalformedUnalignedSharesAbort) {
    // The statement runs in a child process, so the variable set there does not reach the other
    // tests. It has to be set before makeSlave(), as the message comes from constructing the
    // slave.
    EXPECT_DEATH(
        {
            setenv("GLINTRUN_BUS_SLAVE_UNALIGNED", "percent_aligned_1KiB", 1);
            makeSlave();
        },
        "Failed to parse environment variable GLINTRUN_BUS_SLAVE_UNALIGNED:-\n    percent_aligned_1KiB\n");
}

TEST(BusSlaveConfiguration, CopiesTheRecordAndRecomputesTheCommonPathGates) {
    struct Case {
        const char* label;
        int32_t widthCode;
        void (*change)(qfx::slave_config_t&);
        bool plainServed;
        uint32_t fastSizeLimit;
    };
    // The size limit follows the width code, with 4 when there is none (-1). Tracked memory or a
    // cleared bit 18 closes the plain path; clearing bit 0 leaves it open.
    const Case cases[] = {
        {"defaults", 2, [](qfx::slave_config_t&) {}, true, 2},
        {"no width", -1, [](qfx::slave_config_t&) {}, true, 4},
        {"tracked memory", 3, [](qfx::slave_config_t& c) { c.setTrackedMemory(); }, false, 3},
        {"plain class off", 3, [](qfx::slave_config_t& c) { c.requestClassMask &= ~(1u << 18); }, false, 3},
        {"other class off", 3, [](qfx::slave_config_t& c) { c.requestClassMask &= ~1u; }, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto slave = makeSlave(0, c.widthCode);
        qfx::slave_config_t record;
        record.reserved = 0x1122334455667788u;
        record.enableAtomicOperations();
        c.change(record);
        slave->configure(&record);
        // Overwriting the caller's record after configure() proves that the slave kept a copy:
        // with a stored pointer, the marker in reserved would be gone.
        record = qfx::slave_config_t();
        EXPECT_EQ(slave->config().reserved, 0x1122334455667788u);
        EXPECT_EQ(slave->config().atomicOperations, 1);
        EXPECT_EQ(slave->plainServed(), c.plainServed);
        EXPECT_EQ(slave->fastSizeLimit(), c.fastSizeLimit);
    }
}

TEST(BusSlaveDevice, DownstreamCallsReachTheOwner) {
    auto slave = makeSlave();
    FakeDevice device(*slave);
    device.result = qfx::Tx_Result(qfx::Tx_Result::DECODEABORT);
    uint8_t data[4] = {};
    qfx::RequestRecord record = qfx::testing::singleBeat(data, 4);
    // The device's unusual answer must come back unchanged, which a slave answering OK by itself
    // would fail.
    EXPECT_EQ(slave->downstreamRead(qfx::ReadTransaction(0x40, &record, nullptr)).status,
              qfx::Tx_Result::DECODEABORT);
    slave->downstreamWrite(qfx::WriteTransaction(0x44, &record, nullptr));
    slave->downstreamDebugRead(qfx::ReadTransaction(0x48, &record, nullptr));
    slave->downstreamDebugWrite(qfx::WriteTransaction(0x4c, &record, nullptr));
    EXPECT_EQ(device.log,
              (std::vector<std::string>{"read 40 4", "write 44 4", "debugRead 48 4", "debugWrite 4c 4"}));
}

// A slave with a read channel terminated at one of its pages.
struct AttachedChannel : ::testing::Test {
    // Declared first because the device and the master are built on it; members are destroyed in
    // reverse, so normally the slave goes last.
    std::unique_ptr<BusSlave> slave = makeSlave();
    std::unique_ptr<FakeDevice> device = std::make_unique<FakeDevice>(*slave);
    qfx::testing::ReadMaster master{*slave};
    uint8_t data[4] = {};
    qfx::RequestRecord record = qfx::testing::singleBeat(data, 4);

    // With the default decisions this read goes to the device and leaves the one log entry that
    // the reset test counts.
    AttachedChannel() { master.access(0x1000, record); }
    uint16_t slaveResets() const {
        return master.channel->resetCounters[qfx::testing::ReadChannel::SLAVE_RESETS];
    }
};

TEST_F(AttachedChannel, ResetLineAssertedInvalidatesChannelsAsTheControlResetDoes) {
    loom::Signal line;
    line.connectTo(&slave->resetPort());
    qfx::BusSlaveControl control;
    control.connectTo(&slave->controlPort());
    const uint16_t before = slaveResets();

    line.connector.setValue(loom::SignalState::Released);
    EXPECT_EQ(slaveResets(), before);
    line.connector.setValue(loom::SignalState::Asserted);
    // The cast keeps the comparison in 16 bits: with before at 65535 the sum is 65536 as an int,
    // while the counter wraps to 0.
    EXPECT_EQ(slaveResets(), uint16_t(before + 1));
    control.connector.reset();
    EXPECT_EQ(slaveResets(), uint16_t(before + 2));
    // Still only the constructor's read: neither kind of reset sends the device a request.
    EXPECT_EQ(device->log.size(), 1u);
}

TEST_F(AttachedChannel, DestructionInvalidatesAttachedChannels) {
    qfx::testing::FakeObserver<qfx::AccessRead> observer;
    master.channel->addObserver(&observer);
    // The device goes first because its port is connected to the slave. The slave then goes while
    // the master's channel is still alive, which is the situation under test.
    device.reset();
    slave.reset();
    EXPECT_EQ(observer.events, (std::vector<std::string>{"invalidated"}));
    // The observer is a local and the channel belongs to the fixture, so without this the channel
    // would outlive an observer it still points to.
    master.channel->removeObserver(&observer);
}

}  // namespace
