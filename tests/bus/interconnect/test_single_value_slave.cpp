// The single-value slave: response kinds, the repeated pattern (read
// across the page end from its start), probes and grants, far-atomic and
// line records, and channels terminated at the slave.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bus/interconnect/line64_request.h"
#include "bus/interconnect/single_value_slave.h"
#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"
#include "bus/records/transactions.h"
#include "tests/bus/channel/channel_fixture.h"

namespace qfx::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A master port bound to a new slave, and one access record with room for
// 16 beats of 16 bytes.
struct SlaveBench {
    // Declared before the master so that it is destroyed after the port connected to it.
    std::unique_ptr<Bus> slave;
    Bus master;
    RequestRecord record;
    uint8_t data[256];
    uint8_t status[16];
    TransactionAttributes attributes;

    explicit SlaveBench(const SingleValueSlaveConfig& config) : slave(createSingleValueSlave(config)) {
        master.connectTo(slave.get());
        // Fill values that the tests look for later: a data byte still 0xAA or a status byte still
        // 0xEE was not written by the slave.
        std::memset(data, 0xAA, sizeof data);
        std::memset(status, 0xEE, sizeof status);
    }
    // Sets just these four fields. Grants, the operation and the extension stay as the last access
    // or test step left them, so a test that needs them clear must reset them. The buffers hold at
    // most 16 beats and 256 bytes in total.
    void prepare(uint32_t beats, uint32_t beatBytes) {
        record.beats = beats;
        record.setAccessWidth(beatBytes);
        record.data = data;
        record.status = status;
    }
    Tx_Result read(uint64_t address, uint32_t beats, uint32_t beatBytes) {
        prepare(beats, beatBytes);
        // The attributes go in by pointer, so a test changes the flags in the bench between
        // accesses and the next one sees them. Zero beats make the access a probe.
        return master.connector.read(ReadTransaction(address, &record, &attributes));
    }
    Tx_Result write(uint64_t address, uint32_t beats, uint32_t beatBytes) {
        prepare(beats, beatBytes);
        return master.connector.write(WriteTransaction(address, &record, &attributes));
    }
    // Reads a single beat of `count` bytes and drops the result, so a caller learns about the data
    // and not about the response.
    Bytes readBytes(uint64_t address, uint32_t count) {
        read(address, 1, count);
        return Bytes(data, data + count);
    }
};

// Works on its own copy, so a temporary configuration can be wrapped inside an initializer.
SingleValueSlaveConfig withDirectAccess(SingleValueSlaveConfig config) {
    config.setDirectAccess(true);
    return config;
}

// Its length divides the page size, so the byte at any address is address % 4 + 1, across page
// ends too.
const Bytes kFourBytePattern = {1, 2, 3, 4};

TEST(SingleValueSlave, ResponseKindsGiveTheirResultsAndReadsStillCopyThePage) {
    struct Case {
        uint32_t kind;
        Tx_Result expected;
    };
    // Kind 9 stands for a kind the slave doesn't know: a plain access then answers Undefined,
    // unlike the atomics further down, which turn unknown kinds into ABORT.
    for (const Case& c : {Case{0, Tx_Result::OK}, Case{1, Tx_Result::ABORT}, Case{2, Tx_Result::DECODEABORT},
                          Case{9, Tx_Result::Undefined}}) {
        SCOPED_TRACE(c.kind);
        SlaveBench bench{SingleValueSlaveConfig(c.kind)};
        EXPECT_EQ(bench.read(0x12345F00, 8, 4), c.expected);
        // 8 beats of 4 bytes are 32 bytes. They must be zero for the refusing kinds too, so the
        // page is copied before or regardless of the response.
        EXPECT_EQ(Bytes(bench.data, bench.data + 32), Bytes(32, 0));
        EXPECT_EQ(Bytes(bench.status, bench.status + 8), Bytes(8, static_cast<uint8_t>(c.expected.status)));
        // One status byte is written per beat; the byte after the eighth must keep its fill value.
        EXPECT_EQ(bench.status[8], 0xEE);
        EXPECT_EQ(bench.record.beatIndex, 8u);
        EXPECT_EQ(bench.write(0x40, 1, 4), c.expected);
        EXPECT_EQ(bench.master.connector.debugRead(ReadTransaction(0, &bench.record, nullptr)), c.expected);
    }
    // With two numbers the first is the read kind and the second the write kind; with one, as
    // above, both directions answer alike.
    SlaveBench split{SingleValueSlaveConfig(0, 1)};
    EXPECT_EQ(split.read(0, 1, 4), Tx_Result::OK);
    EXPECT_EQ(split.write(0, 1, 4), Tx_Result::ABORT);
}

TEST(SingleValueSlave, ThePatternRepeatsAndAnAccessPastThePageEndContinuesAtItsStart) {
    // Three doesn't divide 4096, which shows that the offset in the page selects the byte. Offset
    // 0xFFF is 4095 = 3 * 1365, so the last byte is 1. Address 0x7004 has offset 4, and 4 % 3 = 1
    // gives 2, then 3; counting from address 0 would give 3, then 1.
    SlaveBench three{SingleValueSlaveConfig(Bytes{1, 2, 3}, 0)};
    EXPECT_EQ(three.readBytes(0xFFF, 1), Bytes{1});
    EXPECT_EQ(three.readBytes(0x7004, 2), (Bytes{2, 3}));

    SlaveBench four{SingleValueSlaveConfig(kFourBytePattern, 0)};
    EXPECT_EQ(four.readBytes(0x3FFF, 2), (Bytes{4, 1}));
    // Six bytes come from offsets 0xFFA to 0xFFF, starting at 4090 % 4 = 2 and so with 3, and the
    // other ten from the start of the page.
    EXPECT_EQ(four.readBytes(0xFFA, 16), (Bytes{3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    four.write(0, 1, 4);  // writes change nothing
    EXPECT_EQ(four.readBytes(0, 4), kFourBytePattern);
}

TEST(SingleValueSlave, CacheMaintenanceAndFlaggedAccessesMoveNoData) {
    SlaveBench bench{SingleValueSlaveConfig(kFourBytePattern, 0)};
    bench.record.operation = 7;  // CleanInvalid
    EXPECT_EQ(bench.read(0, 1, 4), Tx_Result::OK);
    // A copy would have put the pattern's 1 here.
    EXPECT_EQ(bench.data[0], 0xAA);
    // Back to the default operation, so that the flag alone can be the reason why the second read
    // moves nothing.
    bench.record.operation = RequestRecord::OPERATION_DEFAULT;
    bench.attributes.flags = attr::DEBUG_COMPANION;
    EXPECT_EQ(bench.read(0, 1, 4), Tx_Result::OK);
    EXPECT_EQ(bench.data[0], 0xAA);
}

TEST(SingleValueSlave, ProbesAndGrants) {
    SlaveBench plain{SingleValueSlaveConfig(0)};
    // Without direct access a probe has nothing to offer, which WONTPREFETCH reports for both
    // directions.
    EXPECT_EQ(plain.read(0x1000, 0, 4), Tx_Result::WONTPREFETCH);
    EXPECT_EQ(plain.write(0x1000, 0, 4), Tx_Result::WONTPREFETCH);
    EXPECT_EQ(plain.record.grantFlag, 0);

    SlaveBench direct{withDirectAccess(SingleValueSlaveConfig(kFourBytePattern, 0))};
    direct.record.directWanted = 1;
    EXPECT_EQ(direct.read(0x5678, 0, 4), Tx_Result::OK);
    // Refers to the bench's record itself, so it also shows the new contents after the assignments
    // of a fresh RequestRecord below.
    const RequestRecord& r = direct.record;
    ASSERT_NE(r.readStorage, nullptr);
    EXPECT_EQ(Bytes(r.readStorage, r.readStorage + 4), kFourBytePattern);
    // The grant covers the whole page around the probed address: 0x5678 lies in 0x5000 to 0x5FFF.
    EXPECT_EQ(r.granted, (AddressRange{0x5000, 0x5FFF}));
    EXPECT_EQ(r.readGranted, 1);
    EXPECT_EQ(r.writeGranted, 0);
    EXPECT_EQ(r.writeStorage, nullptr);
    EXPECT_EQ(r.grantFlag, 1);

    // Starts from a fresh record, since the storage pointer and range granted to the probe would
    // otherwise still be there and satisfy the checks.
    direct.record = RequestRecord{};
    direct.record.directWanted = 1;
    EXPECT_EQ(direct.write(0x9010, 1, 4), Tx_Result::OK);
    EXPECT_EQ(r.writeStorage, nullptr);  // a write never gets write storage
    EXPECT_NE(r.readStorage, nullptr);
    EXPECT_EQ(r.granted, (AddressRange{0x9000, 0x9FFF}));
    EXPECT_EQ(r.grantFlag, 0);

    direct.record = RequestRecord{};
    // An exclusive access still gets its data but no storage, although the slave allows direct
    // access and the record asks for it.
    direct.attributes.flags = attr::EXCLUSIVE;
    direct.record.directWanted = 1;
    EXPECT_EQ(direct.readBytes(0, 4), kFourBytePattern);
    EXPECT_EQ(r.readStorage, nullptr);
    EXPECT_EQ(r.readGranted, 0);
    direct.record.directWanted = 0;
    direct.write(0, 1, 4);
    EXPECT_EQ(r.grantFlag, 1);  // no storage offered

    SlaveBench aborting{withDirectAccess(SingleValueSlaveConfig(1))};
    aborting.record.directWanted = 1;
    // The refusing read kind comes first: the probe reports ABORT and hands out no storage, even
    // with direct access enabled.
    EXPECT_EQ(aborting.read(0, 0, 4), Tx_Result::ABORT);
    EXPECT_EQ(aborting.record.readStorage, nullptr);
}

// A far-atomic add carried by a request extension.
struct FarAtomic {
    far_atomic::far_atomic_request_t operation{};
    RequestExtension extension;

    // The operand is 1 in its lowest byte and 16 bytes long, enough for the largest size used
    // here.
    FarAtomic(uint8_t size, bool returnsPrior) {
        const uint8_t one[16] = {1};
        operation.init(far_atomic::atomic_add, false, returnsPrior, one, size);
        // Points into this same object, so a FarAtomic must stay where it was built and must not
        // be copied.
        extension.record = &operation;
        extension.kind = RequestExtension::KIND_FAR_ATOMIC;
    }
    // Leaves the atomic kind and the extension set in the bench. Clear both before an ordinary
    // access, as the test below does, or it would still be taken for an atomic.
    Tx_Result sendTo(SlaveBench& bench, uint64_t address) {
        bench.attributes.setAtomicKind(attr::ATOMIC_FAR);
        bench.record.extension = &extension;
        return bench.read(address, 1, operation.size);
    }
};

TEST(SingleValueSlave, FarAtomicsReadThePriorValueAndNeverChangeThePage) {
    SlaveBench bench{SingleValueSlaveConfig(kFourBytePattern, 0)};
    FarAtomic add(16, true);
    // The access itself answers WONTPREFETCH even when the atomic was carried out. The real
    // outcome is in the operation: serviced, priorCaptured and response().
    EXPECT_EQ(add.sendTo(bench, 0xFFA), Tx_Result::WONTPREFETCH);
    EXPECT_EQ(bench.status[0], Tx_Result::WONTPREFETCH);
    EXPECT_EQ(add.operation.serviced, 1);
    EXPECT_EQ(add.operation.priorCaptured, 1);
    EXPECT_EQ(add.operation.response(), Tx_Result::OK);
    EXPECT_EQ(Bytes(add.operation.priorValue, add.operation.priorValue + 16),
              (Bytes{3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    bench.attributes = {};
    bench.record.extension = nullptr;
    // Reads four of the bytes the atomic covered. A stored add would have changed the page, so the
    // untouched pattern shows that the sum was dropped.
    EXPECT_EQ(bench.readBytes(0xFFC, 4), kFourBytePattern);

    FarAtomic silent(4, false);
    EXPECT_EQ(silent.sendTo(bench, 0), Tx_Result::WONTPREFETCH);
    EXPECT_EQ(silent.operation.serviced, 1);
    EXPECT_EQ(silent.operation.responseCode, 0u);
}

TEST(SingleValueSlave, FarAtomicResponsesFollowTheReadKindThenTheWriteKind) {
    struct Case {
        uint32_t readKind, writeKind;
        Tx_Result expected;
    };
    // The read kind decides first: 5/2 is ABORT from the unknown read kind, not the DECODEABORT of
    // write kind 2. The write kind counts once reads are allowed, and an unknown one, as in 0/7,
    // also gives ABORT.
    const Case cases[] = {
        {1, 0, Tx_Result::ABORT},       {2, 0, Tx_Result::DECODEABORT}, {5, 2, Tx_Result::ABORT},
        {0, 1, Tx_Result::ABORT},       {0, 2, Tx_Result::DECODEABORT}, {0, 7, Tx_Result::ABORT},
        {2, 1, Tx_Result::DECODEABORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.readKind << "/" << c.writeKind);
        SlaveBench bench{SingleValueSlaveConfig(c.readKind, c.writeKind)};
        FarAtomic add(4, true);
        EXPECT_EQ(add.sendTo(bench, 0), Tx_Result::WONTPREFETCH);
        EXPECT_EQ(add.operation.response(), c.expected);
        // A refused atomic must not look as if it had delivered a prior value.
        EXPECT_EQ(add.operation.priorCaptured, 0);
    }
}

TEST(SingleValueSlave, LineRecords) {
    const Bytes source(64, 0x5A);
    struct Case {
        const char* what;
        uint32_t readKind, writeKind;
        uint8_t operation;
        uint32_t response;  // 0: left unset
        bool loadsPage;
    };
    // A store leaves the response unset when both kinds are 0, takes the result of a refusing
    // write kind, and gets an explicit OK when just the read kind refuses. An unknown operation is
    // completed without a response.
    const Case cases[] = {
        {"load", 0, 0, Line64Request::LOAD, Tx_Result::OK, true},
        {"load refused", 1, 0, Line64Request::LOAD, Tx_Result::ABORT, false},
        {"load of an unknown kind", 3, 0, Line64Request::LOAD, Tx_Result::ABORT, false},
        {"store", 0, 0, Line64Request::STORE, 0, false},
        {"store with result", 0, 0, Line64Request::STORE_WITH_RESULT, 0, false},
        {"store refused by the write kind", 0, 2, Line64Request::STORE, Tx_Result::DECODEABORT, false},
        {"store while reads are refused", 1, 0, Line64Request::STORE, Tx_Result::OK, false},
        {"unknown operation", 0, 0, 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlaveBench bench{SingleValueSlaveConfig(c.readKind, c.writeKind)};
        Line64Request line(c.operation, source.data());
        // A marker: a store with result overwrites it with 0, and the other operations must leave
        // it alone.
        line.resultWord = 99;
        bench.attributes.setAtomicKind(attr::ATOMIC_LINE);
        bench.record.extension = &line;
        // Sent as a write for loads as well, because the operation in the line record decides what
        // happens and not the direction of the access.
        EXPECT_EQ(bench.write(0xFF0, 1, 4), Tx_Result::WONTPREFETCH);
        EXPECT_EQ(line.done, 1);
        EXPECT_EQ(line.responseCode, c.response);
        EXPECT_EQ(line.resultWord, c.operation == Line64Request::STORE_WITH_RESULT ? 0u : 99u);
        if (c.loadsPage) {
            EXPECT_EQ(Bytes(line.line, line.line + 64), Bytes(64, 0));
        }
    }
    // A load across the page end continues at the page's start.
    SlaveBench patterned{SingleValueSlaveConfig(kFourBytePattern, 0)};
    Line64Request load(Line64Request::LOAD, nullptr);
    patterned.attributes.setAtomicKind(attr::ATOMIC_LINE);
    patterned.record.extension = &load;
    // Offset 0xFFE is 4094, and 4094 % 4 = 2 gives 3 and 4; the next bytes come from offset 0 and
    // are 1 and 2.
    patterned.read(0xFFE, 1, 4);
    EXPECT_EQ(Bytes(load.line, load.line + 4), (Bytes{3, 4, 1, 2}));
}

// A master whose channel enters the slave through "doReadAccess".
struct ChannelMaster {
    SlaveBench bench{SingleValueSlaveConfig(kFourBytePattern, 0)};
    // Captures `this`, so a ChannelMaster must not be copied or moved.
    FakeHandler<AccessRead> handler{[this](DownstreamRequest<AccessRead>* request) {
        return bench.master.connector.doReadAccess(request);
    }};
    ReadChannel* channel = ReadChannel::create(&handler, kAttributes);

    // Runs before the members are destroyed, so the channel goes while its handler and the slave
    // still exist.
    ~ChannelMaster() { channel->release(); }
    Tx_Result read(uint64_t address) {
        bench.prepare(1, 4);
        return forwardAt(channel, address, bench.record);
    }
};

TEST(SingleValueSlave, AChannelIsNarrowedToThePageAndTerminatedAtTheSlave) {
    FakeObserver<AccessRead> observer;  // outlives the channel
    ChannelMaster m;
    m.channel->addObserver(&observer);
    EXPECT_EQ(m.read(0x3FFE), Tx_Result::OK);
    EXPECT_EQ(Bytes(m.bench.data, m.bench.data + 4), (Bytes{3, 4, 1, 2}));
    EXPECT_EQ(m.channel->upstream, (AddressRange{0x3000, 0x3FFF}));
    EXPECT_EQ(m.channel->chainState(), ReadChannel::CHAIN_TERMINATED);
    // One event is expected, and it carries the whole address space although the channel now
    // covers a single page.
    EXPECT_EQ(observer.events, std::vector<std::string>{"remapped 0-ffffffffffffffff/0-ffffffffffffffff"});

    EXPECT_EQ(m.read(0x3004), Tx_Result::OK);  // straight to the slave
    // Still the one call from the first read: a terminated channel skips the handler on its way to
    // the slave.
    EXPECT_EQ(m.handler.calls, 1);
    EXPECT_EQ(Bytes(m.bench.data, m.bench.data + 4), kFourBytePattern);
}

TEST(SingleValueSlave, AOneOffChannelKeepsNoChain) {
    ChannelMaster m;
    // An empty upstream range makes the channel good for this one request, so the slave answers it
    // without leaving a handler or an end point behind.
    m.channel->upstream = {};
    EXPECT_EQ(m.read(0x10), Tx_Result::OK);
    EXPECT_EQ(m.channel->handlerCount(), 0u);
    EXPECT_EQ(m.channel->chainState(), ReadChannel::CHAIN_EMPTY);
}

}  // namespace
}  // namespace qfx::testing
