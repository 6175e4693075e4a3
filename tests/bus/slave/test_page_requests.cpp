/*
 * Sends single requests through read and write masters into a BusSlave and checks what comes back:
 * the result, the status byte of each beat, the data, the latency and direct-access grants. A test
 * first decides how address ranges are served (plain storage, the fake device or an abort), since
 * a fresh slave passes accesses on to the device. It then fills storage through short-lived
 * masters, sends the request under test, and reads the record, the device log or the trace events
 * to see which way the request went. A master stays tied to the page it first reached, so moving
 * to another page needs a new master. Requests that break the page's rules must be refused whole,
 * without touching storage.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"
#include "bus/slave/bus_slave_qedi.h"
#include "framework/sched/simulation_engine.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/framework/trace/trace_test_support.h"

namespace {

using namespace qfx;
using namespace qfx::testing;
using QEDI = BusSlave::BusSlave_QEDI;
using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::vector<uint64_t>>;

// Held as bytes so that they compare directly with the entries of a status buffer.
constexpr uint8_t kOk = Tx_Result::OK;
constexpr uint8_t kAbort = Tx_Result::ABORT;
constexpr uint8_t kUnset = 0xEE;  // a status byte nobody wrote

// The events of one source while the log lives, one row of numeric field
// values per event; each field is subscribed on its own.
class EventLog {
public:
    // Takes one event class per field by giving a mask with a single bit, so field 2 is asked for
    // as 4. The arrays below hold four entries, which makes 4 the largest field count, and rows()
    // needs at least one field because it counts events from collector 0.
    EventLog(loom::EventSourceBase& source, uint32_t fields) : fields_(fields) {
        for (uint32_t f = 0; f < fields_; ++f) {
            classes_[f] = source.getEventClass(1u << f);
            collectors_[f].subscribe(classes_[f]);
        }
    }
    // The source must still exist here, so a log has to end before the slave it listens to. A log
    // that is local to a test body does, because the fixture's members are destroyed later.
    ~EventLog() {
        for (uint32_t f = 0; f < fields_; ++f) collectors_[f].unsubscribe(classes_[f]);
    }
    // A copy would hold the same event class pointers, and both destructors would then unsubscribe
    // from them.
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Joins the collectors by position: record e of each field belongs to event e. The checked
    // at() makes a field that missed an event throw instead of yielding a shifted row.
    Events rows() const {
        Events rows(collectors_[0].records.size());
        for (size_t e = 0; e < rows.size(); ++e) {
            for (uint32_t f = 0; f < fields_; ++f) {
                const std::vector<uint8_t>& record = collectors_[f].records.at(e);
                uint64_t value = 0;
                // The field value starts after the first two bytes of the record. It is copied
                // into a zeroed 64-bit word, so on a little-endian host a 4-byte field widens to
                // the same number; anything beyond 8 bytes is cut off.
                std::memcpy(&value, record.data() + 2, std::min<size_t>(record.size() - 2, sizeof value));
                rows[e].push_back(value);
            }
        }
        return rows;
    }

private:
    uint32_t fields_;
    std::array<QTX::v1::EventClass*, 4> classes_{};
    std::array<trace_test::RecordCollector, 4> collectors_;
};

// A traced 64 KiB slave of 8-byte width with a fake device, and a read and
// a write master (each terminates at the page it first reaches).
struct PageRequests : ::testing::Test {
    // The order of these members matters: the slave is given the context's address, and the device
    // and masters are built on the slave. Destruction runs backwards, so the slave outlives those
    // that refer to it.
    NoSystem context;
    BusSlave slave{"board:slave", &context, 0x10000, 3};
    FakeDevice device{slave};
    ReadMaster reader{slave};
    WriteMaster writer{slave};

    QEDI& qedi() { return *dynamic_cast<QEDI*>(slave.debugInterfaces().at("slave")); }
    // The default range covers the whole address space. A given top is one past the last byte:
    // 0x1060 to 0x1080 means 0x1060-0x107F. A later call overrides an earlier one where they
    // overlap, so tests set the broad range first and then carve out exceptions.
    void memory(uint64_t base = 0, uint64_t top = ~uint64_t{0}, accessMode mode = DO_DATA_ACCESS) {
        slave.setAccess(base, top, ACCESS_READ_WRITE, mode);
    }
    // Splits page 0x1000 into 32-byte regions: 0x1060-0x107F goes to the device.
    void splitPageInto32ByteRegions() {
        memory();
        memory(0x1060, 0x1080, DO_DOWNSTREAM_BUS_ACCESS);
    }
    // Writes with one-byte beats, so the address needs no alignment and the length is free, as
    // long as the bytes stay inside one page. The temporary master leaves the fixture's writer
    // unattached. The copy is there because a record takes a pointer to mutable data. A failed
    // ASSERT leaves just this helper, and the calling test goes on.
    void store(uint64_t address, const Bytes& bytes) {
        Bytes copy = bytes;
        RequestRecord record = burst(copy.data(), 1, static_cast<uint32_t>(copy.size()));
        ASSERT_EQ(WriteMaster(slave).access(address, record).status, Tx_Result::OK);
    }
    Bytes load(uint64_t address, uint32_t length) {
        // The filler differs from the 0 of unwritten storage, so bytes that the read never
        // delivered do not pass for zeros. The check below is an EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        Bytes bytes(length, 0xAA);
        RequestRecord record = burst(bytes.data(), 1, length);
        EXPECT_EQ(ReadMaster(slave).access(address, record).status, Tx_Result::OK);
        return bytes;
    }
    // The caller keeps the buffers alive for the length of the request: data needs beatBytes *
    // beats bytes, and status, when given, one byte per beat.
    static RequestRecord burst(uint8_t* data, uint32_t beatBytes, uint32_t beats, uint8_t* status = nullptr) {
        RequestRecord record = singleBeat(data, beatBytes, status);
        record.beats = beats;
        return record;
    }
};

// Gives distinct neighbouring bytes, so that a shifted read shows up. With 1, 2, 3 and so on
// stored at an address, a read starting 4 bytes later must equal counting(n, 5). Values wrap after
// 255.
Bytes counting(uint32_t length, uint8_t from = 1) {
    Bytes bytes(length);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(from + i);
    return bytes;
}

// --- the steps of a request ---

TEST_F(PageRequests, FreshSlaveSendsEveryAccessToTheDevice) {
    // No range has been set to storage here, which is why both accesses must appear in the device
    // log, with the address in hexadecimal and the length in decimal.
    uint8_t data[4] = {};
    RequestRecord read = singleBeat(data, 4);
    RequestRecord write = singleBeat(data, 4);
    EXPECT_EQ(reader.access(0x1000, read).status, Tx_Result::OK);
    EXPECT_EQ(writer.access(0x3004, write).status, Tx_Result::OK);
    EXPECT_EQ(device.log, (std::vector<std::string>{"read 1000 4", "write 3004 4"}));
}

TEST_F(PageRequests, WideBeatIsNarrowedOnlyWithAStatusBuffer) {
    // The last argument is the base-2 logarithm of the width: 2 gives 4 bytes, so a 16-byte beat
    // needs four sub-beats, at 0x1000, 0x1004, 0x1008 and 0x100C.
    auto narrow = std::make_unique<BusSlave>("board:narrow", nullptr, 0x10000, 2);
    FakeDevice narrowDevice(*narrow);
    // Sub-beats 1 and 3 fail: the beat reports the larger code, the request
    // the last failure.
    const Tx_Result answers[] = {Tx_Result::OK, Tx_Result::DECODEABORT, Tx_Result::OK, Tx_Result::ABORT};
    int calls = 0;
    narrowDevice.onRead = [&](ReadTransaction) { return answers[calls++ % 4]; };
    uint8_t data[16] = {};
    uint8_t status = kUnset;
    RequestRecord withStatus = singleBeat(data, 16, &status);
    EXPECT_EQ(ReadMaster(*narrow).access(0x1000, withStatus).status, Tx_Result::ABORT);
    EXPECT_EQ(narrowDevice.log,
              (std::vector<std::string>{"read 1000 4", "read 1004 4", "read 1008 4", "read 100c 4"}));
    EXPECT_EQ(status, Tx_Result::DECODEABORT);
    // Narrowing must leave the caller's record as it was: size is a logarithm, so 4 still means 16
    // bytes, in one beat.
    EXPECT_EQ(withStatus.size, 4);
    EXPECT_EQ(withStatus.beats, 1u);

    narrowDevice.log.clear();
    // Restarts the answers at OK. Without a status buffer the device is called once with the full
    // 16 bytes, so the failing answers are not reached.
    calls = 0;
    RequestRecord without = singleBeat(data, 16);
    EXPECT_EQ(ReadMaster(*narrow).access(0x1000, without).status, Tx_Result::OK);
    EXPECT_EQ(narrowDevice.log, (std::vector<std::string>{"read 1000 16"}));
}

TEST_F(PageRequests, BurstAcrossRegionsIsServedInPiecesWithoutGrant) {
    splitPageInto32ByteRegions();
    // The 64 bytes at 0x1010-0x104F fall into three regions: 16 bytes up to 0x101F, 32 up to
    // 0x103F and 16 from 0x1040. The device region at 0x1060 is not touched; it serves to split
    // the page.
    store(0x1010, counting(64));
    Bytes data(64, 0);
    std::array<uint8_t, 8> status;
    status.fill(kUnset);
    RequestRecord record = burst(data.data(), 8, 8, status.data());
    // Asks for a grant so that the refusal can be seen: the request itself succeeds, but the flag
    // must come back cleared and without any storage pointer, since one pointer could not stand
    // for a page with mixed regions.
    record.directWanted = 1;
    EXPECT_EQ(reader.access(0x1010, record, true).status, Tx_Result::OK);
    EXPECT_EQ(data, counting(64));
    for (uint8_t s : status) EXPECT_EQ(s, kOk);
    EXPECT_EQ(record.directWanted, 0);
    EXPECT_EQ(record.readStorage, nullptr);
    EXPECT_EQ(record.writeStorage, nullptr);
    EXPECT_TRUE(record.granted.empty());
}

TEST_F(PageRequests, UnalignedBeatAcrossARegionBoundaryIsServedAsBytes) {
    splitPageInto32ByteRegions();
    store(0x1018, counting(16));
    uint8_t data[8] = {};
    uint8_t status = kUnset;
    RequestRecord record = singleBeat(data, 8, &status);
    // The beat covers 0x101C-0x1023, four bytes on each side of the boundary at 0x1020. It must
    // return the bytes from the exact address, 5 to 12, and not those from 0x1018, where an
    // address rounded down to 8 bytes would start.
    EXPECT_EQ(reader.access(0x101C, record).status, Tx_Result::OK);
    EXPECT_EQ(Bytes(data, data + 8), counting(8, 5));
    EXPECT_EQ(status, kOk);
}

TEST_F(PageRequests, DisabledRequestClassesCompleteAndTouchNothing) {
    // No memory is set up, so an operation wrongly treated as a read would reach the device and
    // leave an entry in its log. The 9s show that the buffer is left alone as well.
    for (uint32_t operation : {7u /* CleanInvalid */, 19u /* MemoryBarrier */}) {
        uint8_t data[4] = {9, 9, 9, 9};
        RequestRecord record = singleBeat(data, 4);
        record.operation = operation;
        EXPECT_EQ(ReadMaster(slave).access(0x1000, record).status, Tx_Result::OK);
        EXPECT_EQ(data[0], 9);
    }
    EXPECT_TRUE(device.log.empty());
}

TEST_F(PageRequests, TrackedMemoryWarnsOfUnwrittenBytes) {
    memory();
    slave_config_t config;
    config.setTrackedMemory();
    slave.configure(&config);
    // Stored after tracking is switched on, so that this byte counts as written, and before the
    // log is opened.
    store(0x1000, {0x11});
    EventLog log(qedi().uninitializedRead, 4);
    for (auto [address, bytes] : {std::pair{0x1000u, 4u}, {0x1000u, 1u}, {0x1001u, 1u}}) {
        uint8_t data[4];
        RequestRecord record = singleBeat(data, bytes);
        EXPECT_EQ(reader.access(address, record).status, Tx_Result::OK);
    }
    // Three reads give two events. The 4-byte read reports 32 bits with mask 0xFFFFFF00, because
    // its lowest byte was written; the read of 0x1000 alone is silent; the read of 0x1001 reports
    // 8 bits, all unwritten.
    EXPECT_EQ(log.rows(), (Events{{0x1000, 32, 0xFFFFFF00, 0}, {0x1001, 8, 0xFF, 0}}));
}

TEST_F(PageRequests, ZeroBeatRequestOnlyAsksForDirectAccess) {
    memory();
    memory(0x2000, 0x3000, ABORT_DATA_ACCESS);
    RequestRecord grant;
    grant.directWanted = 1;
    EXPECT_EQ(reader.access(0x1800, grant, true).status, Tx_Result::OK);
    EXPECT_EQ(grant.granted, (loom::range_t<uint64_t>{0x1000, 0x1FFF}));
    // The pointer belongs to the start of the granted range, 0x1000, and not to the requested
    // 0x1800. A master has to add the offset from granted's lower end.
    EXPECT_EQ(grant.readStorage, slave.getReadStorage(0x1000, nullptr));
    EXPECT_EQ(grant.readGranted, 1);

    RequestRecord refused;
    refused.directWanted = 1;
    // Needs a master of its own because reader is already tied to page 0x1000. In an aborting
    // range the request has no beats that could fail, so the answer is a refusal to grant and not
    // an abort.
    EXPECT_EQ(ReadMaster(slave).access(0x2800, refused, true).status, Tx_Result::WONTPREFETCH);
    EXPECT_EQ(refused.readStorage, nullptr);
}

// A far atomic add with what it needs to travel: the record points to the extension and the
// extension to the atomic, all inside this object. A copy would still point into the source
// object, so each use builds its own. The key has to be given to the master, so that its channel
// carries the matching atomic attribute.
struct FarAdd {
    far_atomic::far_atomic_request_t atomic{};
    RequestExtension extension;
    RequestRecord record;
    TransactionAttributes key;

    explicit FarAdd(uint32_t operand) {
        atomic.init(far_atomic::atomic_add, false, true, reinterpret_cast<uint8_t*>(&operand), 4);
        extension.kind = RequestExtension::KIND_FAR_ATOMIC;
        extension.record = &atomic;
        record.extension = &extension;
        record.directWanted = 1;
        key.setAtomicKind(attr::ATOMIC_FAR);
    }
};

// Reads the first four bytes in host order, so {5, 0, 0, 0} is 5 on a little-endian host. At least
// four bytes are required.
uint32_t word(const Bytes& bytes) {
    uint32_t value;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

TEST_F(PageRequests, FarAtomicsRunOnMemoryWhenEnabled) {
    memory();
    store(0x1000, {5, 0, 0, 0});
    FarAdd refused(3);
    // WONTPREFETCH comes back both here and when the atomic has run, so it says nothing about the
    // outcome. The serviced flag and response() have to be read instead.
    EXPECT_EQ(ReadMaster(slave, refused.key).access(0x1000, refused.record).status, Tx_Result::WONTPREFETCH);
    EXPECT_EQ(refused.atomic.serviced, 0);

    slave_config_t config;
    config.enableAtomicOperations();
    slave.configure(&config);
    FarAdd add(3);
    EXPECT_EQ(ReadMaster(slave, add.key).access(0x1000, add.record).status, Tx_Result::WONTPREFETCH);
    EXPECT_EQ(add.atomic.serviced, 1);
    EXPECT_EQ(add.atomic.response(), Tx_Result::OK);
    // The atomic returns the value from before the addition, 5, while storage afterwards holds 5 +
    // 3 = 8.
    EXPECT_EQ(word(Bytes(add.atomic.priorValue, add.atomic.priorValue + 4)), 5u);
    EXPECT_EQ(word(load(0x1000, 4)), 8u);
}

TEST_F(PageRequests, FarAtomicOperandPastItsRegionIsAbortedAndChangesNothing) {
    splitPageInto32ByteRegions();
    slave_config_t config;
    config.enableAtomicOperations();
    slave.configure(&config);
    store(0x103C, counting(8));
    // Both 4-byte operands cross an end: 0x103E-0x1041 leaves the 32-byte region at 0x1040, and
    // 0x2FFE-0x3001 leaves the page at 0x3000. The atomic counts as serviced, with the abort in
    // its own response.
    for (uint64_t address : {0x103Eu, 0x2FFEu}) {
        FarAdd add(1);
        EXPECT_EQ(ReadMaster(slave, add.key).access(address, add.record).status, Tx_Result::WONTPREFETCH);
        EXPECT_EQ(add.atomic.serviced, 1);
        EXPECT_EQ(add.atomic.response(), Tx_Result::ABORT);
    }
    // The window 0x103C-0x1043 spans both sides of the crossed boundary, so a partly applied
    // addition would show on either side.
    EXPECT_EQ(load(0x103C, 8), counting(8));
    EXPECT_EQ(load(0x2FFC, 4), Bytes(4, 0));
}

TEST_F(PageRequests, UnmonitoredExclusiveSingleBeatsAbortButBurstsSucceed) {
    memory();
    TransactionAttributes exclusive;
    exclusive.flags = attr::EXCLUSIVE | attr::SECURITY_BIT0;
    EventLog log(qedi().unmonitoredExclusive, 3);
    uint8_t data[8] = {};
    RequestRecord single = singleBeat(data, 4);
    EXPECT_EQ(ReadMaster(slave, exclusive).access(0x1000, single).status, Tx_Result::EXCLUSIVEABORT);
    RequestRecord write = singleBeat(data, 4);
    EXPECT_EQ(WriteMaster(slave, exclusive).access(0x1004, write).status, Tx_Result::EXCLUSIVEABORT);
    RequestRecord twoBeats = burst(data, 4, 2);
    EXPECT_EQ(ReadMaster(slave, exclusive).access(0x1000, twoBeats).status, Tx_Result::OK);
    // Two rows for three requests: the two-beat read succeeds and reports nothing.
    EXPECT_EQ(log.rows(), (Events{{0x1000, 1, QEDI::READ}, {0x1004, 1, QEDI::WRITE}}));
}

TEST_F(PageRequests, ReadGrantWithWriteTooRevokesWritersAndIsRevokedByTheNextWrite) {
    memory();
    FakeBusMasterObserver writeSide, readSide;
    RequestRecord writeGrant;
    writeGrant.directWanted = 1;
    EXPECT_EQ(writer.access(0x1000, writeGrant).status, Tx_Result::OK);
    ASSERT_NE(writeGrant.writeStorage, nullptr);
    // Attached after the grant, so the first event this observer can record is the revocation
    // caused by the read grant below.
    writer.channel->addBusMasterObserver(&writeSide);

    RequestRecord readGrant;
    readGrant.directWanted = 1;
    // Even with writeToo set, the read channel hands out no write pointer. The flag's visible
    // effect is on the other side: the write grant held for the page is revoked before both could
    // be used together.
    readGrant.writeToo = 1;
    EXPECT_EQ(reader.access(0x1000, readGrant).status, Tx_Result::OK);
    ASSERT_NE(readGrant.readStorage, nullptr);
    EXPECT_EQ(readGrant.writeStorage, nullptr);
    reader.channel->addBusMasterObserver(&readSide);
    EXPECT_EQ(writeSide.events, (std::vector<std::string>{"revoke 1000-1fff"}));
    EXPECT_TRUE(readSide.events.empty());

    // This write comes through a third master, and it must still revoke the read grant, or the
    // reader would go on using storage behind the slave's back.
    store(0x1010, {1});
    EXPECT_EQ(readSide.events, (std::vector<std::string>{"revoke 1000-1fff"}));
    // The observers are locals and die before the fixture's masters, so they are taken off the
    // channels first.
    reader.channel->removeBusMasterObserver(&readSide);
    writer.channel->removeBusMasterObserver(&writeSide);
}

// --- requests that break the page's rules ---

TEST_F(PageRequests, BurstPastThePageEndIsAbortedWholeAndTouchesNoStorage) {
    memory();
    store(0x2000, counting(8));
    uint8_t data[4] = {};
    RequestRecord first = singleBeat(data, 4);
    ASSERT_EQ(writer.access(0x1FF0, first).status, Tx_Result::OK);  // terminates at page 0x1000

    Bytes payload(32, 0x77);
    std::array<uint8_t, 4> status;
    status.fill(kUnset);
    RequestRecord past = burst(payload.data(), 8, 4, status.data());
    // Goes through the channel already attached to page 0x1000. The 32 bytes from 0x1FF8 end at
    // 0x2017. The first beat alone would fit, yet it must not be written either, which the zeros
    // at 0x1FF8 confirm.
    EXPECT_EQ(forwardAt(writer.channel, 0x1FF8, past).status, Tx_Result::ABORT);
    for (uint8_t s : status) EXPECT_EQ(s, kAbort);
    EXPECT_EQ(past.beatIndex, 4u);
    EXPECT_EQ(past.data, payload.data());
    EXPECT_EQ(load(0x1FF8, 8), Bytes(8, 0));
    EXPECT_EQ(load(0x2000, 8), counting(8));
}

// Beats wider than a page, however wide, are aborted whole like a burst
// past the page's end, and the data pointer stays on the first beat.
TEST_F(PageRequests, BeatsWiderThanAPageAreAbortedWhole) {
    memory();
    // These are logarithms: 13 is 8 KiB, the first size above the 4 KiB page. The larger ones test
    // the arithmetic: two beats of 2^31 bytes wrap to 0 in 32 bits, two of 2^63 do so in 64 bits,
    // and shifting a 32-bit value by 32 or more is undefined.
    for (const int32_t size : {13, 31, 32, 40, 63}) {
        for (const bool isRead : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (isRead ? " read" : " write"));
            Bytes payload(16, 0x77);
            std::array<uint8_t, 2> status;
            status.fill(kUnset);
            RequestRecord wide = burst(payload.data(), 1, 2, status.data());
            // Set directly, because the 16-byte payload could not back a beat of this size. The
            // abort has to come before any data is moved.
            wide.size = size;
            EXPECT_EQ((isRead ? reader.access(0x1000, wide) : writer.access(0x1000, wide)).status,
                      Tx_Result::ABORT);
            EXPECT_EQ(wide.beatIndex, 2u);
            EXPECT_EQ(wide.data, payload.data());
            for (uint8_t s : status) EXPECT_EQ(s, kAbort);
            EXPECT_EQ(payload, Bytes(16, 0x77));
            EXPECT_EQ(load(0x1000, 16), Bytes(16, 0));
        }
    }
}

TEST_F(PageRequests, StoppedSplitReportsAbortForBeatsItNeverReached) {
    splitPageInto32ByteRegions();
    // Comes after the split, since it replaces the storage access of the region 0x1020-0x103F.
    memory(0x1020, 0x1040, ABORT_DATA_ACCESS);
    struct Row {
        uint64_t address;
        uint32_t beatBytes, beats;
        std::vector<uint8_t> statuses;
    } rows[] = {
        // 16/32/16 with the middle region aborting: the last piece is never served.
        {0x1010, 8, 8, {kOk, kOk, kAbort, kAbort, kAbort, kAbort, kAbort, kAbort}},
        // Bytes (unaligned): the first piece aborts, the second is never served.
        {0x103C, 8, 2, {kAbort, kAbort}},
    };
    for (const Row& row : rows) {
        Bytes data(row.beats * row.beatBytes, 0);
        // The filler exposes a beat that was passed over: beats after the stop must be written as
        // aborted and not left unset.
        std::vector<uint8_t> status(row.beats, kUnset);
        RequestRecord record = burst(data.data(), row.beatBytes, row.beats, status.data());
        EXPECT_EQ(ReadMaster(slave).access(row.address, record).status, Tx_Result::ABORT);
        EXPECT_EQ(status, row.statuses) << std::hex << row.address;
    }
}

// --- the common path and the requests just outside it ---

TEST_F(PageRequests, PlainBeatsReadAndWriteStorageWithItsLatency) {
    memory();
    std::vector<uint8_t> owner(0x1000, 0);
    // The storage belongs to the test, so the stored bytes can be checked directly in owner. The
    // last two numbers are the read and write latency per byte: an 8-byte write costs 40 and an
    // 8-byte read 16.
    slave.provideStorage(0x1000, 0x2000, owner.data(), 3, 2, 5);
    for (uint32_t bytes : {1u, 2u, 4u, 8u}) {
        Bytes in = counting(bytes, 0x40), out(bytes, 0);
        uint8_t status = kUnset;
        RequestRecord write = singleBeat(in.data(), bytes, &status);
        // Adding the size keeps each beat aligned and apart from the others: 0x1101, 0x1102,
        // 0x1104 and 0x1108. The read below adds 1 for beats wider than a byte, so 0x1109 must
        // return the data at 0x1108.
        EXPECT_EQ(writer.access(0x1100 + bytes, write).status, Tx_Result::OK);
        EXPECT_EQ(write.latency, 5u * bytes);
        EXPECT_EQ(status, kOk);
        RequestRecord read = singleBeat(out.data(), bytes);
        // An unaligned beat reads from its address rounded down.
        EXPECT_EQ(reader.access(0x1100 + bytes + (bytes > 1), read).status, Tx_Result::OK);
        EXPECT_EQ(read.latency, 2u * bytes);
        EXPECT_EQ(read.readGranted, 1);
        EXPECT_EQ(out, in);
        EXPECT_EQ(Bytes(owner.begin() + 0x100 + bytes, owner.begin() + 0x100 + 2 * bytes), in);
    }
}

TEST_F(PageRequests, RequestsJustOutsideTheCommonPathFollowTheFullSteps) {
    memory();
    struct Row {
        const char* name;
        uint32_t flags;
        uint32_t beats;
        uint8_t directWanted, writeToo;
        bool traced;  // a consumer on "DMI_BUS_SLAVE"
        Tx_Result result;
        std::vector<uint8_t> statuses;
        bool granted;  // what reaches the master through the channel
    };
    // Each row changes one or two conditions of a plain single beat. The data must stay right in
    // spite of it, except for the exclusive, which aborts.
    const Row rows[] = {
        {"exclusive",
         attr::EXCLUSIVE,
         1,
         0,
         0,
         false,
         Tx_Result::EXCLUSIVEABORT,
         {Tx_Result::EXCLUSIVEABORT},
         false},
        {"debug", attr::DEBUG, 1, 0, 0, false, Tx_Result::OK, {kOk}, false},
        {"burst", 0, 2, 0, 0, false, Tx_Result::OK, {kOk, kOk}, false},
        {"direct", 0, 1, 1, 0, false, Tx_Result::OK, {kOk}, true},
        {"direct and write", 0, 1, 1, 1, false, Tx_Result::OK, {kOk}, true},
        {"traced", 0, 1, 0, 0, true, Tx_Result::OK, {kOk}, false},
        {"split page", 0, 2, 0, 0, false, Tx_Result::OK, {kOk, kOk}, false},
    };
    uint64_t page = 0x1000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh page, from 0x2000 to 0x8000, so that grants or access changes of
        // one row do not influence the next.
        page += 0x1000;
        store(page, counting(16));
        // The aborting range lies away from the bytes being read. Its purpose is to divide the
        // page into regions while the request itself still succeeds.
        if (row.name == std::string("split page")) memory(page + 0x800, page + 0x810, ABORT_DATA_ACCESS);
        TransactionAttributes key;
        key.flags = row.flags;
        // Opened after the store, so the store's own accesses are not recorded, and closed at the
        // end of the row, so later rows run without a consumer.
        std::unique_ptr<EventLog> log = row.traced ? std::make_unique<EventLog>(qedi().dmi, 3) : nullptr;
        Bytes data(8, 0);
        std::vector<uint8_t> status(row.beats, kUnset);
        RequestRecord record = burst(data.data(), 4, row.beats, status.data());
        record.directWanted = row.directWanted;
        record.writeToo = row.writeToo;
        EXPECT_EQ(ReadMaster(slave, key).access(page + 4, record), row.result);
        EXPECT_EQ(status, row.statuses);
        if (row.result.isOK()) {
            // The read starts 4 bytes into the stored pattern, hence the expected values begin at
            // 5.
            EXPECT_EQ(Bytes(data.begin(), data.begin() + 4 * row.beats), counting(4 * row.beats, 5));
        }
        EXPECT_EQ(record.readStorage != nullptr, row.granted);
        if (row.granted) {
            EXPECT_EQ(record.granted, (loom::range_t<uint64_t>{page, page + 0xFFF}));
        }
        if (log) {
            // The traced row did not ask for direct access and receives no pointer, yet one read
            // and one write access event are expected for its page.
            EXPECT_EQ(log->rows(), (Events{{QEDI::CHANNEL_READ_ACCESS_READ, page + 4, 0x1000},
                                           {QEDI::CHANNEL_READ_ACCESS_WRITE, page + 4, 0x1000}}));
        }
    }
}

TEST_F(PageRequests, GrantAfterManyPlainAccessesIsMarkedAndRevoked) {
    memory();
    uint8_t data[4] = {};
    RequestRecord plain = singleBeat(data, 4);
    // Addresses run from 0x1000 to 0x1F9C, so reader stays on the page it is attached to.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(reader.access(0x1000 + 4 * (i % 1024), plain).status, Tx_Result::OK);
    RequestRecord grant;
    grant.directWanted = 1;
    ASSERT_EQ(reader.access(0x1000, grant).status, Tx_Result::OK);
    ASSERT_NE(grant.readStorage, nullptr);
    FakeBusMasterObserver observer;
    reader.channel->addBusMasterObserver(&observer);
    // Taking the page away must reach a master whose channel first carried plain accesses. If the
    // late grant were not noted on the channel, the master would keep reading storage that now
    // aborts.
    memory(0x1000, 0x2000, ABORT_DATA_ACCESS);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"revoke 1000-1fff"}));
    reader.channel->removeBusMasterObserver(&observer);
}

}  // namespace
