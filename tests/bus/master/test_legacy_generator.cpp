// The legacy generator: the stored channels, page-crossing refusal, re-keying
// on attribute changes, bursts, the tag variants and the factory's list.
#include <gtest/gtest.h>

#include <cstring>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bus/master/legacy_generator.h"
#include "bus/records/request_extension.h"
#include "tests/bus/channel/channel_fixture.h"
#include "tests/bus/master/master_fixture.h"

namespace qfx::testing {
namespace {

// Drives one generator over a fake memory whose counters separate a channel lookup (portCalls)
// from an access that reaches an end point (endPointCalls), so the tests can tell a reused channel
// from a fresh one. Each test gets its own master, memory and generator, and steers the memory
// through its route, grant flag and onEnter hook. Expected counts build on the accesses made
// earlier in the same test, so adding or reordering an access changes the numbers that follow.
class LegacyGenerator : public ::testing::Test {
protected:
    // Uses EXPECT, so a failed read is reported and the test goes on with whatever value holds, 0
    // if nothing was stored. The last argument false makes it a normal access, not a debug one.
    uint32_t read32(uint64_t address) {
        uint32_t value = 0;
        EXPECT_TRUE(generator->read32(address, &value, false));
        return value;
    }

    // Declaration order matters: memory and generator are both initialised from bus. The generator
    // pointer is not owned here; the factory deletes generators still listed when it ends, so no
    // test has to.
    MasterOnMemory<LegacyTransactionGeneratorFactory> bus;
    FakeMemory& memory = bus.memory;
    TransactionGenerator* generator = bus.master.createTransactionGenerator();
};

// Size code 2 means 4 bytes, so the access covers 0xFFE to 0x1001 and crosses the boundary at
// 0x1000. The status is written although nothing is looked up or sent.
TEST_F(LegacyGenerator, PageCrossingAccessIsRefusedWithoutATransaction) {
    uint8_t data[4];
    uint8_t status = 0;
    EXPECT_FALSE(generator->read(0xFFE, 2, data, false, &status));
    EXPECT_EQ(status, Tx_Result::ABORT);
    EXPECT_EQ(memory.portCalls, 0);
}

TEST_F(LegacyGenerator, StoredChannelServesTheSamePageUntilAnotherPage) {
    read32(0x100);
    read32(0x200);
    // The first read looked the channel up and the second reused it: one port call, two end-point
    // calls. Moving to page 0x1000 costs one more lookup for the next two reads.
    EXPECT_EQ(memory.portCalls, 1);
    EXPECT_EQ(memory.endPointCalls, 2);
    read32(0x1100);
    read32(0x1200);
    EXPECT_EQ(memory.portCalls, 2);
    EXPECT_EQ(memory.endPointCalls, 4);
}

// The expected values rest on little-endian storage: the write puts 0x11 at 0x40, 0x22 at 0x41,
// 0x33 at 0x42 and 0x44 at 0x43, so the 16-bit read at 0x42 gives 0x4433, and the 32-bit read at
// 0x44 starts from 0x55.
TEST_F(LegacyGenerator, WritesAndReadsAgreeForEverySize) {
    uint64_t value = 0x8877665544332211;
    ASSERT_TRUE(generator->write64(0x40, &value, false));
    uint8_t v8 = 0;
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    uint64_t v64 = 0;
    EXPECT_TRUE(generator->read8(0x41, &v8, false));
    EXPECT_TRUE(generator->read16(0x42, &v16, false));
    EXPECT_TRUE(generator->read32(0x44, &v32, false));
    EXPECT_TRUE(generator->read64(0x40, &v64, false));
    EXPECT_EQ(v8, 0x22);
    EXPECT_EQ(v16, 0x4433);
    EXPECT_EQ(v32, 0x88776655u);
    EXPECT_EQ(v64, value);
    // The log gives the address in hex, then bytes per beat and beats: one beat of 8 bytes, not
    // several smaller writes.
    EXPECT_EQ(memory.log.front(), "write 40 8x1");
}

// One change applied between two reads of the same page. As the page stays the same, a second port
// call can come only from the changed attributes.
struct AttributeChange {
    const char* name;
    std::function<void(TransactionGenerator&)> change;
    int portCallsAfter;  // 1: the stored channel was kept
};

// The stored channel is matched by attribute values, not by whether a setter ran: the last two
// rows write what a new generator already holds and keep the channel. A new attribute that takes
// part in the match needs a row expecting 2.
const AttributeChange kAttributeChanges[] = {
    {"Privileged", [](TransactionGenerator& g) { g.setPrivileged(true); }, 2},
    {"Instruction", [](TransactionGenerator& g) { g.setInstruction(true); }, 2},
    {"NonSecure", [](TransactionGenerator& g) { g.setNonSecure(true); }, 2},
    {"SecurityBit1", [](TransactionGenerator& g) { g.setSecurity(2); }, 2},
    {"Locked", [](TransactionGenerator& g) { g.setLocked(true); }, 2},
    {"Exclusive", [](TransactionGenerator& g) { g.setExclusive(true); }, 2},
    {"UserId", [](TransactionGenerator& g) { g.setUserId(5); }, 2},
    {"MasterId", [](TransactionGenerator& g) { g.setMasterId(3); }, 2},
    {"SameRecord", [](TransactionGenerator& g) { g.setPrivileged(false); }, 1},
    {"SameAttributes", [](TransactionGenerator& g) { g.setAttributes(TransactionAttributes{}); }, 1},
};

TEST_F(LegacyGenerator, ChangedAttributesLookTheChannelUpAgain) {
    for (const AttributeChange& c : kAttributeChanges) {
        SCOPED_TRACE(c.name);
        // A new master and memory per row start the counters at zero and keep one row's attributes
        // out of the next.
        MasterOnMemory<LegacyTransactionGeneratorFactory> fresh;
        TransactionGenerator& g = *fresh.master.createTransactionGenerator();
        uint32_t value;
        ASSERT_TRUE(g.read32(0x100, &value, false));
        c.change(g);
        ASSERT_TRUE(g.read32(0x104, &value, false));
        EXPECT_EQ(fresh.memory.portCalls, c.portCallsAfter);
    }
}

// The setters add up on one generator, and the key seen by the memory must hold exactly these
// flags; comparing the whole word also catches a setter that touches a foreign bit. Security value
// 3 sets both security bits.
TEST_F(LegacyGenerator, SettersWriteTheirBits) {
    TransactionAttributes seen;
    memory.onEnter = [&](RequestRecord&, const TransactionAttributes& key) { seen = key; };
    generator->setPrivileged(true);
    generator->setInstruction(true);
    generator->setSecurity(3);
    generator->setLocked(true);
    generator->setExclusive(true);
    generator->setUserId(0x1234);
    generator->setMasterId(9);
    read32(0);
    EXPECT_EQ(seen.flags, attr::PRIVILEGED | attr::INSTRUCTION | attr::SECURITY_BIT0 | attr::SECURITY_BIT1 |
                              attr::LOCKED | attr::EXCLUSIVE);
    EXPECT_EQ(seen.userId(), 0x1234u);
    EXPECT_EQ(generator->getUserId(), 0x1234u);
    EXPECT_EQ(seen.masterId, 9u);
}

// The debug argument becomes part of the channel key, so the read at 0x104 cannot use the channel
// stored by the normal read, though it lies in the same page.
TEST_F(LegacyGenerator, DebugAccessAfterANormalOneLooksUpAgainWithBit18) {
    TransactionAttributes seen;
    memory.onEnter = [&](RequestRecord&, const TransactionAttributes& key) { seen = key; };
    read32(0x100);
    uint32_t value;
    EXPECT_TRUE(generator->read32(0x104, &value, true));
    EXPECT_EQ(memory.portCalls, 2);
    EXPECT_TRUE(seen.has(attr::DEBUG));
}

// The stored channel used to take any access whose first byte it covered, so
// a burst that ran past its page reached that page's end point. It now takes
// only accesses that lie wholly inside it; a whole-space route still takes
// page-crossing bursts.
TEST_F(LegacyGenerator, BurstPastTheStoredPageIsRefusedBeforeAnyEndPoint) {
    read32(0x1000);
    uint8_t data[16];
    uint8_t status[4] = {};
    // Four beats of 4 bytes from 0x1FF8 end at 0x2007, 8 bytes past the stored page. Every beat's
    // status is set to ABORT, and the single end-point call counted below is the earlier read.
    EXPECT_FALSE(generator->readBurst(0x1FF8, data, 2, 4, false, status));
    EXPECT_EQ(std::vector<uint8_t>(status, status + 4), std::vector<uint8_t>(4, Tx_Result::ABORT));
    EXPECT_EQ(memory.endPointCalls, 1);
    EXPECT_EQ(memory.overruns, 0);
}

TEST_F(LegacyGenerator, BurstThroughAWholeSpaceRouteCrossesPages) {
    // The route has to be chosen before the first read, because that read stores the channel the
    // burst then uses. With the whole space covered, 0x1FF8 to 0x2007 lies inside it and no second
    // lookup follows.
    memory.route = FakeMemory::Route::WholeSpace;
    for (uint8_t i = 0; i < 16; ++i) *memory.bytes(0x1FF8 + i) = i;
    read32(0x1000);
    uint8_t data[16] = {};
    uint8_t status[4] = {};
    EXPECT_TRUE(generator->readBurst(0x1FF8, data, 2, 4, false, status));
    EXPECT_EQ(std::vector<uint8_t>(status, status + 4), std::vector<uint8_t>(4, Tx_Result::OK));
    EXPECT_EQ(memory.bytes(0x1FF8)[15], data[15]);
    EXPECT_EQ(std::memcmp(data, memory.bytes(0x1FF8), 16), 0);
    EXPECT_EQ(memory.portCalls, 1);
    EXPECT_EQ(memory.overruns, 0);
}

// The burst travels as one transaction of four 8-byte beats, and a null status array is accepted.
// The single write after it must be logged as 4x1: the burst's beat count may not linger in the
// generator's state.
TEST_F(LegacyGenerator, BurstInsideThePageKeepsTheStoredChannelAndOneBeat) {
    uint8_t data[32];
    ASSERT_TRUE(generator->writeBurst(0x100, data, 3, 4, false, nullptr));
    uint32_t value = 0;
    ASSERT_TRUE(generator->write32(0x200, &value, false));
    EXPECT_EQ(memory.portCalls, 1);
    EXPECT_EQ(memory.log, (std::vector<std::string>{"write 100 8x4", "write 200 4x1"}));
}

// A size code beyond a page's beats (or below -1) is refused before anything
// is sent, on the stored channel's page too: no shift by the caller's code.
TEST_F(LegacyGenerator, SizeCodesTheBusDoesNotCarryAreRefused) {
    // Codes 0 to 5 stand for 1 to 32 bytes; 13 would be 8192 bytes, more than a 4096-byte page.
    // From 32 upwards a shift of a 32-bit value by the code would be undefined, so the range check
    // has to come first.
    const struct {
        int32_t size;
        bool carried;
    } cases[] = {{-2, false}, {-1, true},  {0, true},          {1, true},         {2, true},   {3, true},
                 {4, true},   {5, true},   {13, false},        {31, false},       {32, false}, {40, false},
                 {63, false}, {64, false}, {INT32_MAX, false}, {INT32_MIN, false}};
    using Access = std::function<bool(TransactionGenerator&, uint8_t*, int32_t, uint8_t*)>;
    // Each entry wraps one entry point in a common signature, so every size runs through all of
    // them. The bursts use two beats; the tag read ignores the data buffer and passes null
    // instead.
    const std::pair<const char*, Access> accesses[] = {
        {"read", [](TransactionGenerator& g, uint8_t* d, int32_t n,
                    uint8_t* s) { return g.read(0x1000, n, d, false, s); }},
        {"write", [](TransactionGenerator& g, uint8_t* d, int32_t n,
                     uint8_t* s) { return g.write(0x1000, n, d, false, s); }},
        {"read burst", [](TransactionGenerator& g, uint8_t* d, int32_t n,
                          uint8_t* s) { return g.readBurst(0x1000, d, n, 2, false, s); }},
        {"write burst", [](TransactionGenerator& g, uint8_t* d, int32_t n,
                           uint8_t* s) { return g.writeBurst(0x1000, d, n, 2, false, s); }},
        {"read with tags",
         [](TransactionGenerator& g, uint8_t*, int32_t n, uint8_t* s) {
             uint8_t tags[2] = {};
             return g.readWithTags(0x1000, n, nullptr, s, tags);
         }},
    };
    for (const auto& [name, access] : accesses) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " size " + std::to_string(c.size));
            read32(0x1000);  // the page's channel is stored
            // Taken after the helper's read, so that read is not counted against the access under
            // test.
            const int calls = memory.endPointCalls;
            // The largest carried case, a burst of two 32-byte beats, fills the 64 bytes exactly.
            // The fill patterns show whether a refused call touched the data and whether it wrote
            // its status.
            std::vector<uint8_t> buffer(64, 0x5a), status(2, 0xee);
            const bool done = access(*generator, buffer.data(), c.size, status.data());
            EXPECT_EQ(done, c.carried);
            if (c.carried) continue;
            EXPECT_EQ(status[0], Tx_Result::ABORT);
            EXPECT_EQ(memory.endPointCalls, calls);
            EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x5a));
        }
    }
}

// With a null data pointer the record still carries a data buffer, which the generator supplies
// itself. The tag buffer is the caller's own pointer, not a copy.
TEST_F(LegacyGenerator, ReadWithTagsCarriesTheBufferAndDropsScratchData) {
    uint8_t tags[1] = {};
    uint8_t* carried = nullptr;
    bool hadData = false;
    memory.onEnter = [&](RequestRecord& record, const TransactionAttributes&) {
        carried = record.tagBuffer;
        hadData = record.data != nullptr;
    };
    EXPECT_TRUE(generator->readWithTags(0x20, 4, nullptr, nullptr, tags));
    EXPECT_EQ(carried, tags);
    EXPECT_TRUE(hadData);
}

// A write with tags but no data becomes a far atomic metadata operation, with no data and zero
// beats in its record. The key keeps PRIVILEGED but loses the NOT_ADDRESS_ROUTED flag set on the
// generator.
TEST_F(LegacyGenerator, TagsOnlyWriteIsAMetadataOperationWithCreator64) {
    TransactionAttributes attributes;
    attributes.flags = attr::NOT_ADDRESS_ROUTED | attr::PRIVILEGED;
    generator->setAttributes(attributes);
    uint8_t tags[1] = {0x5};
    TransactionAttributes key;
    const RequestExtension* extension = nullptr;
    far_atomic::far_atomic_request_t operation{};
    uint8_t* carried = nullptr;
    memory.onEnter = [&](RequestRecord& record, const TransactionAttributes& channelKey) {
        key = channelKey;
        extension = dynamic_cast<const RequestExtension*>(record.extension);
        operation = *static_cast<far_atomic::far_atomic_request_t*>(extension->record);
        // Marking the operation serviced is what makes the call answer true; the next test leaves
        // the mark unset and gets false.
        static_cast<far_atomic::far_atomic_request_t*>(extension->record)->serviced = 1;
        carried = record.tagBuffer;
        EXPECT_EQ(record.data, nullptr);
        EXPECT_EQ(record.beats, 0u);
    };
    EXPECT_TRUE(generator->writeWithTags(0x30, 4, nullptr, nullptr, tags));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->creator, 64u);
    EXPECT_EQ(extension->kind, RequestExtension::KIND_FAR_ATOMIC);
    EXPECT_EQ(operation.operation, far_atomic::atomic_metadata_op);
    EXPECT_EQ(operation.size, 1);
    EXPECT_EQ(key.flags, attr::PRIVILEGED);
    EXPECT_EQ(key.atomicKind(), attr::ATOMIC_FAR);
    EXPECT_EQ(carried, tags);
}

TEST_F(LegacyGenerator, TagsOnlyWriteNobodyServedAnswersFalse) {
    uint8_t tags[1] = {};
    EXPECT_FALSE(generator->writeWithTags(0x30, 4, nullptr, nullptr, tags));
    // The request did go out, so the false answer comes from the missing serviced mark and not
    // from a refusal.
    EXPECT_EQ(memory.portCalls, 1);
}

TEST_F(LegacyGenerator, WriteWithNeitherDataNorTagsSendsNothing) {
    EXPECT_FALSE(generator->writeWithTags(0x30, 2, nullptr, nullptr, nullptr));
    EXPECT_EQ(memory.portCalls, 0);
}

TEST_F(LegacyGenerator, DirectAccessAndTheBusMasterObserver) {
    memory.grant = true;
    FakeBusMasterObserver observer;
    generator->setBusMasterObserver(&observer);
    RequestContext context;
    DirectAccessResult result;
    ASSERT_TRUE(generator->requestDirectAccess(true, TransactionAttributes{}, context, 0x2010, &result));
    // The request names 0x2010, but the granted pointer is that of the page's start, 0x2000.
    EXPECT_EQ(result.pointer, memory.bytes(0x2000));
    memory.revokeRange(0x2000, 0x2FFF);
    EXPECT_EQ(observer.events, std::vector<std::string>{"revoke 2000-2fff"});
    // Detaching stops later revocations from reaching the observer, a local that ends before the
    // fixture's generator does.
    generator->setBusMasterObserver(nullptr);
    memory.revokeRange(0x2000, 0x2FFF);
    EXPECT_EQ(observer.events.size(), 1u);
}

// The second read has the same page and attributes as the first, so only the invalidation, whose
// range ends inclusively at 0xFFF, explains the second lookup.
TEST_F(LegacyGenerator, InvalidatedChannelIsForgotten) {
    read32(0x100);
    memory.invalidateChannels(0, 0xFFF);
    read32(0x104);
    EXPECT_EQ(memory.portCalls, 2);
}

TEST_F(LegacyGenerator, DeletionDuringAFactoryWalkLeavesAnEmptySlot) {
    TransactionGenerator* second = bus.master.createTransactionGenerator();
    TransactionGenerator* third = bus.master.createTransactionGenerator();
    std::vector<TransactionGenerator*> visited;
    // The second generator is deleted while the walk stands at the first. Its slot stays in place,
    // so the third is neither skipped nor visited twice, and the count covers live generators
    // only: 3 - 1 = 2.
    bus.master.forEachGenerator([&](TransactionGenerator* g) {
        visited.push_back(g);
        if (g == generator) delete second;
    });
    EXPECT_EQ(visited, (std::vector<TransactionGenerator*>{generator, third}));
    EXPECT_EQ(bus.master.generatorCount(), 2u);
    delete generator;  // the factory deletes the third
    EXPECT_EQ(bus.master.generatorCount(), 1u);
}

}  // namespace
}  // namespace qfx::testing
