// The legacy transaction adapter: transactions on a slave port re-issued as
// requests into the same port's request behaviours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/master/legacy_transaction_adapter.h"
#include "bus/slave/bus_slave.h"
#include "framework/component/component.h"
#include "tests/bus/master/master_fixture.h"
#include "tests/bus/slave/slave_fixture.h"

namespace qfx::testing {
namespace {

// An adapter over the fake memory's port; the memory sees what reaches its
// own doReadAccess and doWriteAccess.
class AdapterOnMemory : public ::testing::Test {
protected:
    // Binding comes first, because the adapter answers the port's transactions only through the
    // behaviours it binds here. The hook then records the attributes of each request that enters
    // the memory, so keys.back() is the latest one.
    void SetUp() override {
        adapter.bindBehaviours();
        memory.onEnter = [this](RequestRecord&, const TransactionAttributes& key) { keys.push_back(key); };
    }

    FakeMemory memory;
    loom::Component owner{"board:mem", nullptr};
    // The adapter is built from the memory's port and the owner, so both must be declared above
    // it. Members are destroyed in reverse order, so the adapter also goes before them.
    LegacyTransactionAdapter adapter{memory.port, "mem", owner};
    std::vector<TransactionAttributes> keys;
};

// Runs each of the four accesses with each combination of the two debug bits, sixteen requests in
// all, and compares the attributes that arrive with those passed in.
TEST_F(AdapterOnMemory, DebugFlagIsSetOnlyForTheDebugPair) {
    using Call = Tx_Result (*)(Bus&, uint64_t, RequestRecord*, const TransactionAttributes*);
    // The lambdas capture nothing, so they convert to this one pointer type. That lets reads and
    // writes, which take different transaction types, share a table.
    struct Case {
        const char* name;
        Call call;
        bool debug;
    };
    const Case calls[] = {
        {"read",
         [](Bus& p, uint64_t a, RequestRecord* r, const TransactionAttributes* t) {
             return p.connector.read(ReadTransaction(a, r, t));
         },
         false},
        {"write",
         [](Bus& p, uint64_t a, RequestRecord* r, const TransactionAttributes* t) {
             return p.connector.write(WriteTransaction(a, r, t));
         },
         false},
        {"debugRead",
         [](Bus& p, uint64_t a, RequestRecord* r, const TransactionAttributes* t) {
             return p.connector.debugRead(ReadTransaction(a, r, t));
         },
         true},
        {"debugWrite",
         [](Bus& p, uint64_t a, RequestRecord* r, const TransactionAttributes* t) {
             return p.connector.debugWrite(WriteTransaction(a, r, t));
         },
         true},
    };
    const uint32_t debugBits = attr::DEBUG | attr::DEBUG_COMPANION;
    uint64_t page = 0;  // a page per access: each takes a new route
    for (const Case& c : calls) {
        for (uint32_t callerBits : {0u, attr::DEBUG, attr::DEBUG_COMPANION, debugBits}) {
            SCOPED_TRACE(std::string(c.name) + " with bits " + std::to_string(callerBits >> 18));
            TransactionAttributes attributes;
            // PRIVILEGED has nothing to do with debugging; it is set to show that the other flags
            // pass through unchanged.
            attributes.flags = attr::PRIVILEGED | callerBits;
            attributes.masterId = 7;
            uint8_t data[4] = {};
            RequestRecord record = singleBeat(data, 4);
            // Cleared before each access, so that an access which never reaches the memory fails
            // the emptiness check instead of being judged by an older key.
            keys.clear();
            EXPECT_EQ(c.call(memory.port, page++ * 0x1000, &record, &attributes), Tx_Result::OK);
            ASSERT_FALSE(keys.empty());
            // The caller's own debug bits have no influence: a plain read with both bits set
            // arrives with PRIVILEGED alone, and a debugRead with neither set arrives with
            // PRIVILEGED and DEBUG. DEBUG_COMPANION is removed in both cases.
            EXPECT_EQ(keys.back().flags, attr::PRIVILEGED | (c.debug ? attr::DEBUG : 0u));
            EXPECT_EQ(keys.back().masterId, 7u);
            EXPECT_EQ(attributes.flags, attr::PRIVILEGED | callerBits);  // the caller's record stays
        }
    }
    // No attribute record: the default record, with the debug flag for debug.
    uint8_t data[4] = {};
    RequestRecord record = singleBeat(data, 4);
    // The keys are not cleared here, but the loop's last entry carries PRIVILEGED, so the flags
    // check below would still notice if this read never arrived.
    memory.port.connector.debugRead(ReadTransaction(0x3000, &record, nullptr));
    TransactionAttributes expected;
    expected.flags = attr::DEBUG;
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().flags, expected.flags);
    EXPECT_EQ(keys.back().masterId, expected.masterId);
}

TEST_F(AdapterOnMemory, EveryBeatCountsAsDoneAndTheResultPassesBack) {
    uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t status[4] = {};
    RequestRecord record = singleBeat(data, 4, status);
    // Four beats of 4 bytes cover the 16 bytes of data, and the status array has one entry for
    // each beat.
    record.beats = 4;
    EXPECT_EQ(memory.port.connector.write(WriteTransaction(0x100, &record, nullptr)), Tx_Result::OK);
    // The index ends at the number of beats, while the data pointer still points at the start of
    // the buffer.
    EXPECT_EQ(record.beatIndex, 4u);
    EXPECT_EQ(record.data, data);
    EXPECT_EQ(std::memcmp(memory.bytes(0x100), data, 16), 0);
    // One log line means the beats travelled as a single request. It shows the address in hex,
    // then beats times bytes per beat.
    EXPECT_EQ(memory.log, (std::vector<std::string>{"write 100 4x4"}));

    // From here on the memory answers every request with this result, which must reach both the
    // return value and the beat's status. The failed beat still counts as done.
    memory.answer = Tx_Result::DECODEABORT;
    RequestRecord failing = singleBeat(data, 4, status);
    EXPECT_EQ(memory.port.connector.read(ReadTransaction(0x5000, &failing, nullptr)), Tx_Result::DECODEABORT);
    EXPECT_EQ(failing.beatIndex, 1u);
    EXPECT_EQ(status[0], Tx_Result::DECODEABORT);
}

// Counts the owner's children around two reads: none before the first, one after the second, so
// the second read reuses the master that the first one made.
TEST_F(AdapterOnMemory, InternalMasterIsMadeOnFirstUseUnderTheOwner) {
    EXPECT_EQ(owner.children().count(), 0u);
    uint8_t data[4] = {};
    for (int i = 0; i < 2; ++i) {
        RequestRecord record = singleBeat(data, 4);
        memory.port.connector.read(ReadTransaction(0x10, &record, nullptr));
    }
    ASSERT_EQ(owner.children().count(), 1u);
    EXPECT_EQ(owner.children().list().front()->getName(), "mem[0].qfxbusmaster");
}

// --- on a bus slave ---

TEST(BusSlaveAdapter, WriteChangesMemoryAsARequestWould) {
    struct Case {
        uint64_t address;
        uint32_t bytes;
        uint32_t beats;
    };
    // Each case stays inside one 4 KiB page, which lets one page comparison cover it. The second
    // ends exactly at the boundary, 0x2ff8 + 8 = 0x3000, and the last writes three single bytes
    // from an odd address.
    const Case cases[] = {{0x1004, 4, 1}, {0x2ff8, 8, 1}, {0x3010, 2, 4}, {0x4001, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto adapted = makeSlave();
        auto direct = makeSlave();
        // Both slaves get the same setup, so a difference in their memory can come only from the
        // way the write arrived.
        for (BusSlave* slave : {adapted.get(), direct.get()})
            slave->setAccess(0, ~0ul, ACCESS_READ_WRITE, DO_DATA_ACCESS);
        uint8_t data[16];
        for (uint32_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);

        RequestRecord viaAdapter = singleBeat(data, c.bytes);
        viaAdapter.beats = c.beats;
        EXPECT_EQ(adapted->busPort().connector.write(WriteTransaction(c.address, &viaAdapter, nullptr)),
                  Tx_Result::OK);
        WriteMaster master(*direct);
        RequestRecord viaRequest = singleBeat(data, c.bytes);
        viaRequest.beats = c.beats;
        EXPECT_EQ(master.access(c.address, viaRequest), Tx_Result::OK);

        // Rounds down to the start of the page, for example 0x2ff8 to 0x2000.
        const uint64_t page = c.address & ~uint64_t{0xFFF};
        // Comparing the whole page also catches bytes changed outside the written range. The check
        // after it compares with the source data, because two slaves that both ignored the write
        // would match each other.
        EXPECT_EQ(std::memcmp(adapted->getReadStorage(page, nullptr), direct->getReadStorage(page, nullptr),
                              0x1000),
                  0);
        EXPECT_EQ(std::memcmp(adapted->getReadStorage(c.address, nullptr), data, c.bytes * c.beats), 0);
    }
}

TEST(BusSlaveAdapter, DebugReadReadsTheMemory) {
    auto slave = makeSlave();
    slave->setAccess(0, ~0ul, ACCESS_READ_WRITE, DO_DATA_ACCESS);
    const uint8_t stored[4] = {0x11, 0x22, 0x33, 0x44};
    // Fills the memory through its storage pointer, so the debug read below is the only
    // transaction in the test.
    std::memcpy(slave->getWriteStorage(0x6000, nullptr), stored, 4);
    uint8_t data[4] = {};
    RequestRecord record = singleBeat(data, 4);
    TransactionAttributes attributes;
    attributes.flags = attr::DEBUG_COMPANION;
    EXPECT_EQ(slave->busPort().connector.debugRead(ReadTransaction(0x6000, &record, &attributes)),
              Tx_Result::OK);
    EXPECT_EQ(std::memcmp(data, stored, 4), 0);
}

}  // namespace
}  // namespace qfx::testing
