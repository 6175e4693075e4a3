// The random-context generator: page splitting on the bus path, the outputs
// copied back, the fast RAM read and write paths with their monitors and
// page watchers, far atomics, and the paired defaults of its interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bus/master/random_context_generator.h"
#include "bus/records/request_extension.h"
#include "tests/bus/fastram/fast_ram_fixture.h"
#include "tests/bus/master/master_fixture.h"

namespace qfx::testing {
namespace {

using RandomMaster = MasterOnMemory<RandomContextTransactionGeneratorFactory>;

// A generator on a fake memory; `fastRam` (may be null) attached first.
struct RcBench {
    // `permission` is passed on together with `fastRam`, so it has no effect when `fastRam` is
    // null and the bench is left with the bus path alone.
    explicit RcBench(uint64_t memorySize = 0x10000, FastRAM::BusMaster* fastRam = nullptr,
                     bool permission = true)
        : bus(memorySize) {
        if (fastRam != nullptr) bus.master.channelBusMaster.attachFastRamForTests(fastRam, permission);
        // The factory hands back a raw pointer, and the bench takes ownership of it here.
        generator.reset(bus.master.createRandomContextTransactionGenerator());
    }

    Tx_Result read(uint64_t address, AccessDescriptor& descriptor) {
        return generator->read(&attributes, &context, address, descriptor);
    }
    Tx_Result write(uint64_t address, AccessDescriptor& descriptor) {
        return generator->write(&attributes, &context, address, descriptor);
    }

    // Declared before the generator, so it is built first and destroyed last: the generator is
    // created from `bus.master` and must not outlive it.
    RandomMaster bus;
    std::unique_ptr<RandomContextTransactionGenerator> generator;
    // One attribute record and one context serve each access of the bench. A test sets flags or a
    // master id here before the call, and reads back here what the generator left in the context.
    TransactionAttributes attributes;
    RequestContext context;
};

// `size` is the log2 of the beat size, so size 2 with 2 beats describes 8 bytes. The buffers are
// borrowed and must stay alive through the access. Fields not set here keep the defaults of
// AccessDescriptor, and a test that needs tags, latency or a direct-access result adds them
// afterwards.
AccessDescriptor describe(int32_t size, uint32_t beats, uint8_t* data, uint8_t* status = nullptr) {
    AccessDescriptor descriptor;
    descriptor.size = size;
    descriptor.beats = beats;
    descriptor.data = data;
    descriptor.status = status;
    return descriptor;
}

// --- the bus path: page splitting ---

struct SplitCase {
    // Names the case in the failure trace, where the direction is appended to it.
    const char* name;
    uint64_t address;
    int32_t size;
    uint32_t beats;
    bool exclusive;
    uint64_t memorySize;  // a piece past it aborts
    // With several pieces this is the highest code among them: pieces answering 1 and 2 give 2 for
    // the whole access.
    uint32_t response;
    // One expected byte per beat, so a piece that fails marks its own beats and leaves those of an
    // earlier piece at their result.
    std::vector<uint8_t> status;
    std::vector<std::string> pieces;  // "<address> <beat bytes>x<beats>", one per piece sent
};

// OnePage ends exactly at 0x2000 and stays one piece. ThreePages moves 514 beats of 8 bytes from
// 0xff8: one beat up to 0x1000, 512 beats filling that page, one beat at 0x2000. An exclusive
// access passes inside a page, but one that would need two pieces is refused with 7 and sends
// nothing. Misaligned has a 4-byte beat at 0x1ffe that itself straddles 0x2000, so no beat
// boundary falls on the page edge and it is refused with 2.
const SplitCase kSplitCases[] = {
    {"OnePage", 0x1ff8, 2, 2, false, 0x10000, 1, {1, 1}, {"1ff8 4x2"}},
    {"ExclusiveInOnePage", 0x1ff8, 2, 2, true, 0x10000, 1, {1, 1}, {"1ff8 4x2"}},
    {"CrossingTwoBytes", 0x1ffe, 1, 2, false, 0x10000, 1, {1, 1}, {"1ffe 2x1", "2000 2x1"}},
    {"ThreePages",
     0xff8,
     3,
     514,
     false,
     0x10000,
     1,
     std::vector<uint8_t>(514, 1),
     {"ff8 8x1", "1000 8x512", "2000 8x1"}},
    {"SecondPieceAborts", 0x1ffe, 1, 2, false, 0x2000, 2, {1, 2}, {"1ffe 2x1", "2000 2x1"}},
    {"Exclusive", 0x1ffe, 1, 2, true, 0x10000, 7, {7, 7}, {}},
    {"Misaligned", 0x1ffe, 2, 1, false, 0x10000, 2, {2}, {}},
};

// Runs each case in both directions against a new bench, then compares the response, the status
// bytes, the requests the memory logged and, on success, the data.
TEST(RandomContextSplit, PiecesPerPageHighestCodeAndRefusals) {
    for (const SplitCase& c : kSplitCases) {
        for (const bool isRead : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isRead ? " read" : " write"));
            RcBench bench(c.memorySize);
            if (c.exclusive) bench.attributes.flags |= attr::EXCLUSIVE;
            // The count is widened before the shift, so it is computed in 64 bits: 514 beats of
            // size 3 give 4112 bytes.
            const uint64_t bytes = uint64_t{c.beats} << c.size;
            // The status bytes start at 0xee, a value no case expects, so a beat whose status is
            // not written fails the comparison.
            std::vector<uint8_t> data(bytes), status(c.beats, 0xee);
            // Neighbouring bytes differ and the pattern repeats after 256 bytes, so a piece placed
            // a few bytes off shows up in the comparison.
            for (uint64_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
            // The memory is filled just when the whole range fits. In SecondPieceAborts the range
            // ends at 0x2002 while the memory ends at 0x2000, and the copy would run past it.
            if (isRead && c.address + bytes <= c.memorySize)
                std::memcpy(bench.bus.memory.bytes(c.address), data.data(), bytes);
            // A read starts with a zeroed buffer, so matching data must have come from the memory.
            // A write starts with the pattern itself.
            std::vector<uint8_t> buffer = isRead ? std::vector<uint8_t>(bytes) : data;
            AccessDescriptor descriptor = describe(c.size, c.beats, buffer.data(), status.data());

            const Tx_Result response =
                isRead ? bench.read(c.address, descriptor) : bench.write(c.address, descriptor);

            EXPECT_EQ(response.status, c.response);
            EXPECT_EQ(status, c.status);
            std::vector<std::string> expected;
            // The log prefixes each piece with its direction, so one list in the table serves
            // reads and writes.
            for (const std::string& piece : c.pieces)
                expected.push_back((isRead ? "read " : "write ") + piece);
            EXPECT_EQ(bench.bus.memory.log, expected);
            // Data is compared for successful accesses alone: an aborted one need not have moved
            // all its bytes, and its range may lie partly outside the memory.
            if (c.response == Tx_Result::OK) {
                const uint8_t* landed = isRead ? buffer.data() : bench.bus.memory.bytes(c.address);
                EXPECT_EQ(std::memcmp(landed, data.data(), bytes), 0);
            }
        }
    }
}

// Each piece's tag position moves with its data; the record comes back whole.
TEST(RandomContextSplit, PiecesCarryTheirTagPosition) {
    RcBench bench;
    std::vector<uint64_t> positions;
    // The hook runs for each request that enters the memory, so it collects one position per
    // piece, in the order sent.
    bench.bus.memory.onEnter = [&](RequestRecord& request, const TransactionAttributes&) {
        positions.push_back(request.tagPosition);
    };
    uint8_t data[32], tags[4];
    AccessDescriptor descriptor = describe(3, 4, data);
    descriptor.tags = tags;
    // The 32 bytes at 0x1ff0 split into 16 before 0x2000 and 16 after it. The second piece
    // therefore starts at 0x30 + 0x10 = 0x40: the position advances by data bytes, not by beats or
    // tags.
    descriptor.tagPosition = 0x30;

    EXPECT_EQ(bench.write(0x1ff0, descriptor), Tx_Result::OK);
    EXPECT_EQ(positions, (std::vector<uint64_t>{0x30, 0x40}));
}

// A prepared request that runs past its page is refused, never split.
TEST(RandomContextSplit, PreparedRequestsAreRefusedAcrossAPage) {
    RcBench bench;
    uint32_t words[2] = {};
    uint8_t status[2] = {};
    for (const bool isRead : {true, false}) {
        RequestRecord request;
        request.data = reinterpret_cast<uint8_t*>(words);
        request.size = 2;
        request.beats = 2;
        request.status = status;
        // Two 4-byte beats from 0xffc end at 0x1004, past the page edge at 0x1000.
        const Tx_Result response = isRead ? bench.generator->readRequest(bench.attributes, 0xffc, request)
                                          : bench.generator->writeRequest(bench.attributes, 0xffc, request);
        EXPECT_EQ(response, Tx_Result::ABORT);
        // The beat index equals the beat count, so the refused request reads as finished, with an
        // abort code for each of its beats.
        EXPECT_EQ(request.beatIndex, 2u);
        EXPECT_EQ(status[0], 2);
        EXPECT_EQ(status[1], 2);
    }
    // Neither direction reached the memory's port, so the refusal comes before anything is sent.
    EXPECT_EQ(bench.bus.memory.portCalls, 0);

    RequestRecord inPage;
    inPage.data = reinterpret_cast<uint8_t*>(words);
    inPage.size = 2;
    inPage.beats = 2;
    // Ending exactly on the edge is allowed: 0xff8 plus 8 bytes is 0x1000, and the last byte is
    // still in the first page.
    EXPECT_EQ(bench.generator->writeRequest(bench.attributes, 0xff8, inPage), Tx_Result::OK);
    EXPECT_EQ(bench.bus.memory.log, std::vector<std::string>{"write ff8 4x2"});
}

// --- the bus path: what comes back ---

// The context and latency travel in and back; granted and the direct-access
// result come from the grant, which a split access stops asking for.
TEST(RandomContextOutputs, ContextLatencyGrantAndDirectAccessResult) {
    for (const bool crossing : {false, true}) {
        SCOPED_TRACE(crossing ? "crossing" : "one page");
        RcBench bench;
        // The memory is willing to grant in both passes, so a missing grant in the crossing pass
        // comes from the generator not asking for it.
        bench.bus.memory.grant = true;
        bench.bus.memory.onEnter = [](RequestRecord& request, const TransactionAttributes&) {
            request.latency += 5;
            request.reserved0 = 0x77;
        };
        // The hook does not touch this field, so finding 0x33 afterwards shows that the context
        // survives the round trip beside the field the slave changed.
        bench.context.reserved1 = 0x33;
        uint8_t data[8];
        DirectAccessResult result;
        AccessDescriptor descriptor = describe(2, 2, data);
        descriptor.latency = 100;
        descriptor.directAccess = &result;
        descriptor.writeToo = 1;
        // Two 4-byte beats from 0x1ffc put one beat on each side of 0x2000, while from 0x1ff0 both
        // stay in one page.
        const uint64_t address = crossing ? 0x1ffc : 0x1ff0;

        ASSERT_EQ(bench.read(address, descriptor), Tx_Result::OK);

        EXPECT_EQ(bench.context.reserved0, 0x77u);
        EXPECT_EQ(bench.context.reserved1, 0x33u);
        // The hook adds 5 per request and the second piece continues from the first one's latency:
        // 100 + 5 in one page, 100 + 5 + 5 when split.
        EXPECT_EQ(descriptor.latency, crossing ? 110u : 105u);
        EXPECT_EQ(descriptor.granted, crossing ? 0 : 1);
        // The grant covers the page and not just the access: for address 0x1ff0 the pointer and
        // range start at 0x1000. Without a grant the pointer is null.
        EXPECT_EQ(result.pointer, crossing ? nullptr : bench.bus.memory.bytes(0x1000));
        if (!crossing) {
            EXPECT_EQ(result.first, 0x1000u);
            EXPECT_EQ(result.last, 0x1fffu);
        }
    }
}

struct MetadataCase {
    const char* name;
    // Both ends are inclusive, as in 0x1100 to 0x11ff for 0x100 bytes.
    uint64_t viewFirst, viewLast;  // the view the slave hands back beside its page grant
    uint64_t first, last;          // expected metadata result range; first 1, last 0 empty
    // When clipping moves the start of the view forward, the tag pointer has to move by the same
    // distance or the tags would belong to other addresses.
    int64_t tagOffset;             // from the slave's tag pointer, in granules
};

// The access at 0x1100 is granted page 0x1000 to 0x1fff, and the slave's view is cut to it. A view
// from 0x0f00 loses its first 0x100 bytes, which is 0x10 granules of 16 bytes, so its tag pointer
// advances by 0x10. A view at 0x3000 shares nothing with the page and comes back empty.
const MetadataCase kMetadataCases[] = {
    {"ViewInsideTheGrant", 0x1100, 0x11ff, 0x1100, 0x11ff, 0},
    {"ViewStartsBeforeTheGrant", 0x0f00, 0x10ff, 0x1000, 0x10ff, 0x10},
    {"ViewOutsideTheGrant", 0x3000, 0x30ff, 1, 0, 0},
};

TEST(RandomContextOutputs, MetadataResultIsTheViewOfTheGrantedRange) {
    uint8_t slaveTags[0x100] = {};
    for (const MetadataCase& c : kMetadataCases) {
        SCOPED_TRACE(c.name);
        RcBench bench;
        bench.bus.memory.grant = true;
        bench.bus.memory.onEnter = [&](RequestRecord& request, const TransactionAttributes&) {
            // The slave attaches its view to the request while serving it, and the generator picks
            // it up from there when the request returns.
            request.metadata = {slaveTags, c.viewFirst, c.viewLast, 3};
        };
        uint8_t data[4], tags[1] = {};
        DirectAccessResult result;
        MetaDataView view;
        AccessDescriptor descriptor = describe(2, 1, data);
        descriptor.directAccess = &result;
        descriptor.tags = tags;
        descriptor.metadataResult = &view;

        bench.read(0x1100, descriptor);

        EXPECT_EQ(view.first, c.first);
        EXPECT_EQ(view.last, c.last);
        // An empty view has no meaningful tag pointer, so `tagOffset` is not used for that case.
        if (!view.empty()) {
            EXPECT_EQ(view.tags, slaveTags + c.tagOffset);
        }
    }
}

// --- far atomics ---

TEST(RandomContextAtomic, CarriesTheRecordAndTagsAndAnswersTrueWhenRefused) {
    RcBench bench;
    // The slave refuses, so the true expected below cannot be its success passed on: the return
    // value does not report how the access ended.
    bench.bus.memory.answer = Tx_Result::ABORT;
    far_atomic::far_atomic_request_t operation;
    const uint8_t operand = 1;
    operation.init(far_atomic::atomic_add, false, false, &operand, 1);
    uint8_t tags[2] = {};
    RequestRecord seen;
    RequestExtension extension;
    bench.bus.memory.onEnter = [&](RequestRecord& request, const TransactionAttributes&) {
        // Record and extension are copied during the call, since they belong to the request and
        // are examined after it has ended.
        seen = request;
        extension = *dynamic_cast<RequestExtension*>(request.extension);
    };

    EXPECT_TRUE(bench.generator->sendAtomic(9, &operation, bench.attributes, 0x40, TagPair{tags, 0x20}));

    EXPECT_EQ(extension.kind, RequestExtension::KIND_FAR_ATOMIC);
    EXPECT_EQ(extension.creator, 9u);
    // The caller's operation is passed on by address, not copied, so it has to stay alive for the
    // whole call.
    EXPECT_EQ(extension.record, &operation);
    // The request asks for direct access and has zero beats and size -1: it moves no data of its
    // own, and the operation travels in the extension.
    EXPECT_EQ(seen.directWanted, 1);
    EXPECT_EQ(seen.beats, 0u);
    EXPECT_EQ(seen.size, -1);
    EXPECT_EQ(seen.tagBuffer, tags);
    EXPECT_EQ(seen.tagPosition, 0x20u);
}

// --- the fast RAM paths ---

constexpr uint64_t kRcStorageWord = 0x1010;  // in the storage slab 0

// Own fast RAM memory over slab 0, apart from the fake memory's bytes: what
// a read returns tells which path served it.
class RandomContextFastRam : public ::testing::Test {
protected:
    // The A line gives the fast RAM its own memory. The platform memory test below leaves it out,
    // and there the slab has to ask the bus for memory.
    std::unique_ptr<FastRAM::BusMaster> fastRam = fastram_test::makeFastRam("A\n+ 0 4000000\n");
    // Declared before the probe, whose initializer uses it.
    std::vector<std::string> log;
    fastram_test::FakeUser probe{"probe", log};

    // The result is dereferenced unchecked, so the helper needs a configuration in which slab 0 is
    // storage.
    FastRAM::StorageSlab& slab() { return *fastRam->getSlab(0, &probe); }
};

struct PathCase {
    const char* name;
    bool permission;
    bool tags;
    bool data;
    uint64_t address;
    int32_t size;
    uint32_t beats;
    // The expected path, the same for reads and writes.
    bool viaFastRam;
};

// The first two cases meet each condition, and each later one breaks a single condition and goes
// to the bus. Burst is the upper limit: 512 beats of 8 bytes from 0x1000 fill the page exactly.
// CrossesAPage is just 8 bytes long, but from 0xffc it ends at 0x1004.
const PathCase kPathCases[] = {
    {"Plain", true, false, true, kRcStorageWord, 2, 1, true},
    {"Burst", true, false, true, 0x1000, 3, 512, true},
    {"NoPermission", false, false, true, kRcStorageWord, 2, 1, false},
    {"TagBuffer", true, true, true, kRcStorageWord, 2, 1, false},
    {"NoData", true, false, false, kRcStorageWord, 2, 1, false},
    {"CrossesAPage", true, false, true, 0xffc, 2, 2, false},
    {"NotStorage", true, false, true, FastRAM::kSlabSize + 0x10, 2, 1, false},
};

TEST_F(RandomContextFastRam, WhichAccessesTakeTheFastRam) {
    for (const PathCase& c : kPathCases) {
        for (const bool isRead : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isRead ? " read" : " write"));
            RcBench bench(0x10000, fastRam.get(), c.permission);
            const uint64_t bytes = uint64_t{c.beats} << c.size;
            std::vector<uint8_t> buffer(bytes, 0x5a), tags(bytes / 16 + 1);
            // The slab belongs to the fixture and keeps what earlier passes wrote, so it is
            // refilled each time. The mask gives a small offset into slab 0 even for NotStorage,
            // whose address lies beyond the slab.
            std::memset(slab().memory() + (c.address & 0xffff), 0xfa, bytes);
            AccessDescriptor descriptor = describe(c.size, c.beats, c.data ? buffer.data() : nullptr);
            if (c.tags) descriptor.tags = tags.data();
            // Marker values: the fast RAM path leaves both fields as the caller set them, whereas
            // the bus path copies its outputs back.
            descriptor.granted = 0x99;
            descriptor.latency = 3;

            const Tx_Result response =
                isRead ? bench.read(c.address, descriptor) : bench.write(c.address, descriptor);

            // An untouched port is the evidence that the fast RAM served the access.
            EXPECT_EQ(bench.bus.memory.portCalls == 0, c.viaFastRam);
            if (!c.viaFastRam) continue;
            EXPECT_EQ(response, Tx_Result::OK);
            EXPECT_EQ(descriptor.granted, 0x99);  // the outputs stay untouched
            EXPECT_EQ(descriptor.latency, 3u);
            // Buffer and slab start with different fills, so the bytes show the direction of the
            // copy: a read brings 0xfa into the buffer, a write puts 0x5a into the slab.
            const std::vector<uint8_t> expected(bytes, isRead ? 0xfa : 0x5a);
            const uint8_t* bytesThere = isRead ? buffer.data() : slab().memory() + c.address;
            EXPECT_EQ(std::vector<uint8_t>(bytesThere, bytesThere + bytes), expected);
        }
    }
}

// The bus carries beats no larger than a page (size codes up to 12), or none
// (-1); slaves take up to 16-byte beats and the attribution unit 32-byte
// records. Any other code is refused on either path: nothing sent, nothing
// copied, every status byte 2, response 2.
TEST_F(RandomContextFastRam, SizeCodesTheBusDoesNotCarryAreRefused) {
    // Size 13 would mean beats of 8192 bytes, twice a page. Codes such as 64 or INT32_MIN cannot
    // be judged by the byte count they produce, because C++ leaves a shift by a negative count or
    // by the full width undefined. The code itself has to be tested before anything is shifted by
    // it.
    const struct {
        int32_t size;
        bool carried;
    } cases[] = {{-1, true},  {0, true},   {1, true},          {2, true},         {3, true},   {4, true},
                 {5, true},   {-2, false}, {13, false},        {31, false},       {32, false}, {40, false},
                 {63, false}, {64, false}, {INT32_MAX, false}, {INT32_MIN, false}};
    for (const bool withFastRam : {false, true}) {
        for (const bool isRead : {true, false}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::to_string(c.size) + (isRead ? " read" : " write") +
                             (withFastRam ? " with fast RAM" : ""));
                RcBench bench(0x10000, withFastRam ? fastRam.get() : nullptr);
                std::memset(slab().memory() + 0x1000, 0xfa, 64);
                // 64 bytes hold two beats of the largest carried code in the list, 2 << 5, so none
                // of the accepted accesses leaves the buffer.
                std::vector<uint8_t> buffer(64, 0x5a), status(2, 0xee);
                AccessDescriptor descriptor = describe(c.size, 2, buffer.data(), status.data());

                const Tx_Result response =
                    isRead ? bench.read(0x1000, descriptor) : bench.write(0x1000, descriptor);

                if (c.carried) {
                    // For a carried code the response is enough here, as the path tests cover the
                    // data.
                    EXPECT_EQ(response, Tx_Result::OK);
                    continue;
                }
                EXPECT_EQ(response, Tx_Result::ABORT);
                EXPECT_EQ(status, (std::vector<uint8_t>{2, 2}));
                EXPECT_EQ(bench.bus.memory.portCalls, 0);
                EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x5a));
                EXPECT_EQ(std::vector<uint8_t>(slab().memory() + 0x1000, slab().memory() + 0x1040),
                          std::vector<uint8_t>(64, 0xfa));
            }
        }
    }
}

// Without own memory the fast RAM asks the generator for platform memory,
// through the bus with the attribute record of the access that needs it.
TEST(RandomContextPlatformMemory, RefusedSlabTakesTheBusUntilTheSlaveGrants) {
    auto fastRam = fastram_test::makeFastRam("+ 0 4000000\n");
    RcBench bench(0x10000, fastRam.get());
    // A recognisable id, which lets the hook tell whose attributes a request carries.
    bench.attributes.masterId = 42;
    std::vector<std::string> keys;
    bench.bus.memory.onEnter = [&](RequestRecord& request, const TransactionAttributes& key) {
        // Separates a request for direct memory from an ordinary access, so the list shows both
        // the kind and the order of what was sent.
        keys.push_back((request.directWanted ? "direct " : "access ") + std::to_string(key.masterId));
    };
    bench.bus.memory.bytes(kRcStorageWord)[0] = 0x3c;
    uint8_t value = 0;
    AccessDescriptor descriptor = describe(0, 1, &value);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(bench.read(kRcStorageWord, descriptor), Tx_Result::OK);
    // The refused slab is reported on stderr, yet the read succeeds because the bus serves it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "FastRAM: ERROR in Storage - failed to gain DMI\n");
    EXPECT_EQ(value, 0x3c);
    // The fast RAM is tried first, so its request for memory precedes the access that falls back
    // to the bus. Both carry the caller's id.
    EXPECT_EQ(keys, (std::vector<std::string>{"direct 42", "access 42"}));

    // Granted now (through the route cached for page 0): the slave's memory
    // becomes the slab's, and later reads stay off the bus.
    bench.bus.memory.grant = true;
    bench.bus.memory.bytes(kRcStorageWord + 1)[0] = 0x4d;
    // Taken after the refused attempt, so that just the calls of the next two reads are counted.
    const int served = bench.bus.memory.endPointCalls;
    EXPECT_EQ(bench.read(kRcStorageWord + 1, descriptor), Tx_Result::OK);
    EXPECT_EQ(bench.read(kRcStorageWord + 1, descriptor), Tx_Result::OK);
    EXPECT_EQ(value, 0x4d);
    // Two reads cost one call: the first obtains the grant and is served from the granted memory,
    // and the second finds the slab already backed.
    EXPECT_EQ(bench.bus.memory.endPointCalls, served + 1);
}

// Records what its page held when a write revoked it, and notifications.
class RcWatcher : public FastRAM::DMI::Master, public FastRAM::CallBack::EventNotification {
public:
    // The watcher registers itself as its own notification target, so one object records both
    // revocations and monitor events. The watched byte is borrowed and must outlive it.
    RcWatcher(const uint8_t* watched) : Master(true), watched_(watched) { armNotification(this); }
    void revokeDMI(uint64_t address, uint64_t) override {
        revokedAt.push_back(address);
        // Sampled inside the callback, so the value tells whether the data had already changed
        // when the revocation arrived.
        seenAtRevoke = *watched_;
    }
    void notify() override { ++notified; }

    std::vector<uint64_t> revokedAt;
    uint8_t seenAtRevoke = 0;
    int notified = 0;

private:
    const uint8_t* watched_;
};

FastRAM::GlobalMonitorEntry rcMonitor(uint64_t address, uint32_t size, uint8_t state) {
    // Fields that are not set below stay zero.
    FastRAM::GlobalMonitorEntry entry = {};
    entry.address = address;
    entry.size = size;
    entry.state = state;
    return entry;
}

// A watched page loses its watchers before the data changes; a second write
// finds it unwatched.
TEST_F(RandomContextFastRam, WriteRevokesTheWatchedPageFirst) {
    RcBench bench(0x10000, fastRam.get());
    // Watches the very byte the test writes, at 0x1010, while the registration below covers its
    // whole page.
    RcWatcher watcher(slab().memory() + kRcStorageWord);
    slab().watchPage(0x1000, FastRAM::StorageSlab::pageIndexOf(0x1000), &watcher);
    uint8_t value = 0x77;
    AccessDescriptor descriptor = describe(0, 1, &value);

    ASSERT_EQ(bench.write(kRcStorageWord, descriptor), Tx_Result::OK);
    ASSERT_EQ(bench.write(kRcStorageWord, descriptor), Tx_Result::OK);

    // One entry after two writes, and it names the page base 0x1000 rather than the written
    // address 0x1010.
    EXPECT_EQ(watcher.revokedAt, std::vector<uint64_t>{0x1000});
    // The old value, not 0x77: the revocation ran before the store. In the other order, a holder
    // of the page could still use its direct pointer after the data had changed.
    EXPECT_EQ(watcher.seenAtRevoke, 0);
    EXPECT_EQ(slab().memory()[kRcStorageWord], 0x77);
    EXPECT_EQ(watcher.notified, 0);  // no monitor went
}

struct MonitorCase {
    const char* name;
    std::vector<FastRAM::GlobalMonitorEntry> entries;
    // The write lies in granule 0x1000 to 0x103f. An entry at 0x1038 goes although its bytes do
    // not overlap the write, while 0x0ff8 and 0x1040 lie just outside and stay. With three
    // entries, removing the first can bring the last, 0x1020, into its place, so that place must
    // be examined again or 0x1020 would survive.
    std::vector<uint64_t> survivors;  // addresses, in entry order after the removals
};

// A 4-byte write at 0x1010 under the default configuration: 64-byte
// granules, sizes not compared, state 0 exempt.
const MonitorCase kMonitorCases[] = {
    {"SameGranuleAnySize", {rcMonitor(0x1038, 8, 1), rcMonitor(0x1000, 4, 1)}, {}},
    {"OtherGranules", {rcMonitor(0x0ff8, 4, 1), rcMonitor(0x1040, 4, 1)}, {0x0ff8, 0x1040}},
    {"StateZeroStays", {rcMonitor(0x1010, 4, 0)}, {0x1010}},
    {"MovedEntryIsExaminedToo",
     {rcMonitor(0x1000, 4, 1), rcMonitor(0x2000, 4, 1), rcMonitor(0x1020, 4, 1)},
     {0x2000}},
};

TEST_F(RandomContextFastRam, WriteClearsTheMonitorsItHitsAndNotifies) {
    for (const MonitorCase& c : kMonitorCases) {
        SCOPED_TRACE(c.name);
        // Each case has its own fast RAM, so monitors that survive one case cannot appear in the
        // next.
        auto ownFastRam = fastram_test::makeFastRam("A\n+ 0 4000000\n");
        RcBench bench(0x10000, ownFastRam.get());
        for (const auto& entry : c.entries) ASSERT_TRUE(ownFastRam->addMonitor(entry));
        FastRAM::StorageSlab& ownSlab = *ownFastRam->getSlab(0, &probe);
        // This test uses the notification count alone, so which byte is watched does not matter.
        RcWatcher watcher(ownSlab.memory());
        ownSlab.watchPage(0x1000, FastRAM::StorageSlab::pageIndexOf(0x1000), &watcher);
        uint32_t value = 1;
        AccessDescriptor descriptor = describe(2, 1, reinterpret_cast<uint8_t*>(&value));

        ASSERT_EQ(bench.write(kRcStorageWord, descriptor), Tx_Result::OK);

        std::vector<uint64_t> survivors;
        // The predicate answers false for each entry, so nothing is removed and the call serves to
        // list what is left.
        ownFastRam->removeMonitors([&](const FastRAM::GlobalMonitorEntry& entry) {
            survivors.push_back(entry.address);
            return false;
        });
        EXPECT_EQ(survivors, c.survivors);
        // One notification per write, not per monitor: SameGranuleAnySize loses two entries and
        // still expects 1.
        EXPECT_EQ(watcher.notified, c.survivors.size() < c.entries.size() ? 1 : 0);
    }
}

// --- the paired defaults of the interface ---

// Overrides the flag forms or the record forms and records what it was
// given; the access sets granted to 1 and latency to 50.
class RcPairedGenerator : public RandomContextTransactionGenerator {
public:
    // Selects which pair of forms this object serves itself. The other pair goes to the base
    // class, whose default calls the counterpart through virtual dispatch and so lands back here.
    // One pair must be served: if both were forwarded, the two defaults would call each other
    // without end.
    explicit RcPairedGenerator(bool flagForms) : flagForms_(flagForms) {}

    Tx_Result read(const TransactionAttributes* a, RequestContext* c, uint64_t address, AccessDescriptor d,
                   uint8_t* granted) override {
        // The qualified name runs the base default directly. An unqualified call would dispatch to
        // this override again.
        if (!flagForms_) return RandomContextTransactionGenerator::read(a, c, address, d, granted);
        return serveFlagForm(d, granted);
    }
    Tx_Result read(const TransactionAttributes* a, RequestContext* c, uint64_t address,
                   AccessDescriptor& d) override {
        // With `flagForms_` set, the path is this override, the base default, the flag form above
        // and then serveFlagForm.
        if (flagForms_) return RandomContextTransactionGenerator::read(a, c, address, d);
        return serveRecordForm(d);
    }
    Tx_Result write(const TransactionAttributes* a, RequestContext* c, uint64_t address, AccessDescriptor d,
                    uint8_t* granted) override {
        if (!flagForms_) return RandomContextTransactionGenerator::write(a, c, address, d, granted);
        return serveFlagForm(d, granted);
    }
    Tx_Result write(const TransactionAttributes* a, RequestContext* c, uint64_t address,
                    AccessDescriptor& d) override {
        if (flagForms_) return RandomContextTransactionGenerator::write(a, c, address, d);
        return serveRecordForm(d);
    }

    // From here to getPlatformDMI the overrides exist so that the class can be instantiated, and
    // they return fixed answers.
    bool requestDirectAccess(bool, const TransactionAttributes&, RequestContext&, uint64_t,
                             DirectAccessResult*) override {
        return false;
    }
    bool requestDirectAccessWithExtension(bool, const TransactionAttributes&, RequestContext&, uint64_t,
                                          DirectAccessResult*, UserPayloadBase*) override {
        return false;
    }
    void setBusMasterObserver(BusMasterObserver*) override {}
    void reportDeadlock(bool, bool, bool) override {}
    Tx_Result readRequest(const TransactionAttributes&, uint64_t, RequestRecord&) override { return {}; }
    Tx_Result writeRequest(const TransactionAttributes&, uint64_t, RequestRecord&) override { return {}; }
    bool sendAtomic(uint64_t, far_atomic::far_atomic_request_t*, const TransactionAttributes&, uint64_t,
                    TagPair) override {
        return true;
    }
    uint8_t* getPlatformDMI(uint64_t) override { return nullptr; }

    // Counts accesses served by either form, so a default that called its counterpart twice would
    // show as 2.
    int calls = 0;

private:
    // `d` refers to the by-value parameter of the calling override, so the latency set here ends
    // with that copy. The flag is the one output that gets out, and it may be null.
    Tx_Result serveFlagForm(AccessDescriptor& d, uint8_t* granted) {
        ++calls;
        if (granted != nullptr) *granted = 1;
        d.latency = 50;
        // A response other than plain OK, so a default that made up its own success would be
        // noticed.
        return Tx_Result::WONTPREFETCH;
    }
    // Writes into the record it is given. Reached from the base flag form, that record is a copy,
    // and the default has to carry `granted` over to the separate flag.
    Tx_Result serveRecordForm(AccessDescriptor& d) {
        ++calls;
        d.granted = 1;
        d.latency = 50;
        return Tx_Result::WONTPREFETCH;
    }

    bool flagForms_;
};

struct PairedCase {
    const char* name;
    bool overrideFlagForms;
    bool callFlagForm;
    bool withFlag;
    // 0xee means the flag was not written.
    uint8_t expectedFlag;     // the separate flag after the call
    uint8_t expectedGranted;  // the caller's descriptor after the call
};

// In the second case the record form sets `granted` on a copy, so the flag becomes 1 while the
// caller's descriptor stays 0. In the third the caller passes no flag, and the default must cope
// with null.
const PairedCase kPairedCases[] = {
    // A record form over an overridden flag form: the outcome reaches the
    // record through the flag alone, its other fields stay.
    {"RecordFormOverFlagForm", true, false, false, 0xee, 1},
    {"FlagFormOverRecordForm", false, true, true, 1, 0},
    {"FlagFormWithoutFlag", false, true, false, 0xee, 0},
};

TEST(RandomContextDefaults, EachFormReachesTheOther) {
    for (const PairedCase& c : kPairedCases) {
        for (const bool isRead : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (isRead ? " read" : " write"));
            RcPairedGenerator generator(c.overrideFlagForms);
            TransactionAttributes attributes;
            RequestContext context;
            AccessDescriptor descriptor;
            // Differs from the 50 the generator sets, so a latency leaking back into the caller's
            // descriptor would be seen.
            descriptor.latency = 7;
            uint8_t flag = 0xee;
            uint8_t* const flagPointer = c.withFlag ? &flag : nullptr;
            // The calls go through the interface, as a client's would, so virtual dispatch picks
            // the override.
            RandomContextTransactionGenerator& base = generator;

            Tx_Result result;
            if (c.callFlagForm)
                result = isRead ? base.read(&attributes, &context, 0x10, descriptor, flagPointer)
                                : base.write(&attributes, &context, 0x10, descriptor, flagPointer);
            else
                result = isRead ? base.read(&attributes, &context, 0x10, descriptor)
                                : base.write(&attributes, &context, 0x10, descriptor);

            EXPECT_EQ(result, Tx_Result::WONTPREFETCH);
            EXPECT_EQ(generator.calls, 1);
            EXPECT_EQ(flag, c.expectedFlag);
            EXPECT_EQ(descriptor.granted, c.expectedGranted);
            // The latency stays 7 in all three cases, including the record form, where the
            // caller's descriptor is passed by reference but the flag form beneath works on a
            // copy.
            EXPECT_EQ(descriptor.latency, 7u);
        }
    }
}

}  // namespace
}  // namespace qfx::testing
