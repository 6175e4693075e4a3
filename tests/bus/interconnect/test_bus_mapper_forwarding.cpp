// The bus mapper's request path: the owner's answers, decisions applied to
// the channel (translation, narrowing, operation tables, attributes),
// capture and completion, handlers added to the route, the intermediary
// path, activity during reset and the bus discovery probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bus/interconnect/bus_mapper_tracker.h"
#include "bus/topology/bus_map.h"
#include "tests/bus/interconnect/bus_mapper_route.h"
#include "tests/bus/interconnect/channel_handler_fixture.h"
#include "tests/bus/topology/fake_bus_components.h"
#include "tests/framework/trace/trace_test_support.h"

namespace qfx::testing {
namespace {

// Highest 64-bit address. An AddressRange includes its last address, so {0, kWholeLast} is the
// whole space and a 4 KiB page reads {0x1000, 0x1FFF}.
constexpr uint64_t kWholeLast = ~uint64_t{0};
constexpr uint32_t kShareableCacheable = 0x104;  // inner domain, allocate hint
constexpr uint32_t kOuterCacheable = 0x204;
constexpr uint32_t kSystemCacheable = 0x304;  // system domain: not shareable

// Makes the mapper record decisions from the start, without a reset first, so tests can read from
// decision_group whether a snapshot was kept.
const loom::Params kUseGroup{{"handling_of_upstream_busmapchanged", "use_remapdecisiongroup"}};

TEST(MapperForwarding, TranslationNarrowsTheRouteToThePageUnlessTheRangeIsKept) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep_range" : "narrowed");
        MapperRig<1, 2> rig;
        // Both passes ask for page 0x2000. Narrowed, 0x1008 keeps its offset 8 and arrives as
        // 0x2008. With keep_range the target page is not applied: the address stays 0x1008 and
        // both ranges stay whole.
        rig.owner.onRemap = [keep](RemapRequest& request) {
            request.target_page = 0x2000;
            request.keep_range = keep;
            return 0u;
        };
        auto route = rig.route<AccessRead>();
        FakeObserver<AccessRead> observer;
        route.channel->addObserver(&observer);
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);

        EXPECT_EQ(route.access(0x1008, record), Tx_Result::OK);
        EXPECT_EQ(rig.slaves[0].reads, std::vector<uint64_t>{keep ? 0x1008u : 0x2008u});
        EXPECT_EQ(rig.mapper->translated_since_map_change, !keep);
        const AddressRange upstream = keep ? AddressRange{0, kWholeLast} : AddressRange{0x1000, 0x1FFF};
        const AddressRange downstream = keep ? AddressRange{0, kWholeLast} : AddressRange{0x2000, 0x2FFF};
        EXPECT_EQ(route.channel->upstream, upstream);
        EXPECT_EQ(route.channel->downstream, downstream);
        // An observer hears of a range change only if there is one, so a kept range must cause no
        // event.
        EXPECT_EQ(observer.events.size(), keep ? 0u : 1u);
        // The observer was declared after the route and is destroyed before it, so the channel
        // would otherwise be left with a pointer to a dead object.
        route.channel->removeObserver(&observer);
    }
}

TEST(MapperForwarding, TheOwnerSeesTheRequestAsItArrivedAndDecidesOnDirectAccess) {
    for (const bool allowDirect : {false, true}) {
        SCOPED_TRACE(allowDirect ? "direct access allowed" : "direct access not allowed");
        auto mapper = makeMapper<3, 5>(terminateAll());
        MapperOwner owner(*mapper);
        MapperUpstream upstream(mapper->slavePort(2));
        MapperDownstream downstream(mapper->masterPort(0));
        RemapRequestAttributes seen;
        bool probeOnly = false;
        bool keepRangeAllowed = false;
        owner.onRemap = [&](RemapRequest& request) {
            // Keeps only the RemapRequestAttributes part of the request, so the two flags outside
            // that part are saved in variables of their own.
            seen = request;
            probeOnly = request.probe_only;
            keepRangeAllowed = request.keep_range_allowed;
            request.allow_direct_access = allowDirect;
            return 0u;
        };
        TransactionAttributes key;
        key.flags = attr::PRIVILEGED;
        MapperRoute<AccessWrite> route(upstream.port, key);
        // Without beats there is nothing to transfer, and the owner must see this as probe_only.
        RequestRecord probe;  // no beats
        EXPECT_EQ(route.access(0x12345, probe), Tx_Result::OK);
        EXPECT_EQ(seen.address, 0x12345u);
        EXPECT_EQ(seen.slave_port, 2u);
        EXPECT_FALSE(seen.is_read);
        // The target page arrives preset to the page of the request, 0x12345 without its low
        // twelve bits. An owner that leaves it alone therefore gets no change of address.
        EXPECT_EQ(seen.target_page, 0x12000u);
        EXPECT_EQ(seen.attributes, key);
        EXPECT_TRUE(probeOnly);
        EXPECT_TRUE(keepRangeAllowed);
        // The owner's permission ends up in the channel, where it governs direct access for the
        // route and not just for this request.
        EXPECT_EQ(route.channel->crossGrant, allowDirect ? 1 : 0);
    }
}

// Reads `answer` through a <N,M> mapper whose first `connected` master ports
// lead to slaves; the result and the slave that the read reached (-1: none).
template <uint32_t N, uint32_t M>
std::pair<Tx_Result, int> readWithAnswer(unsigned int answer, uint32_t connected, uint8_t* data) {
    // Leaves the master ports from `connected` upwards without a slave, which gives the case of a
    // port that exists but leads nowhere.
    MapperRig<N, M> rig({}, {}, connected);
    rig.owner.answer = answer;
    auto route = rig.template route<AccessRead>();
    RequestRecord record = fourByteRecord(data);
    const Tx_Result result = route.access(0x1008, record);
    // A single read was made, so the first slave with an entry is the one it reached.
    for (uint32_t j = 0; j < connected; ++j)
        if (!rig.slaves[j].reads.empty()) return {result, static_cast<int>(j)};
    return {result, -1};
}

TEST(MapperForwarding, TheAnswerChoosesAMasterPortOrAnInternalRoute) {
    struct Case {
        const char* name;
        // The port counts are template arguments, fixed at compile time, so each case carries a
        // pointer to the instance it needs.
        std::pair<Tx_Result, int> (*read)(unsigned int, uint32_t, uint8_t*);
        unsigned int answer;
        uint32_t connected;
        Tx_Result result;
        int reached;
    };
    // An answer below the port count picks that port. 0xFFFFFFFE is accepted without reaching a
    // slave. Any other answer tried here aborts: the first index past the end (1 of 1, 64 of 64),
    // all ones, and port 1 of 2 when nothing is connected to it.
    const Case cases[] = {
        {"<1,1> port 0", &readWithAnswer<1, 1>, 0, 1, Tx_Result::OK, 0},
        {"<1,1> ignore", &readWithAnswer<1, 1>, 0xFFFFFFFE, 1, Tx_Result::OK, -1},
        {"<1,1> 1 aborts", &readWithAnswer<1, 1>, 1, 1, Tx_Result::ABORT, -1},
        {"<1,1> all ones aborts", &readWithAnswer<1, 1>, 0xFFFFFFFF, 1, Tx_Result::ABORT, -1},
        {"<1,64> last port", &readWithAnswer<1, 64>, 63, 64, Tx_Result::OK, 63},
        {"<1,64> 64 aborts", &readWithAnswer<1, 64>, 64, 64, Tx_Result::ABORT, -1},
        {"<1,2> unbound port aborts", &readWithAnswer<1, 2>, 1, 1, Tx_Result::ABORT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with a pattern other than zero, so that the zeros expected of an ignored read
        // must have been written by it.
        uint8_t data[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        const auto [result, reached] = c.read(c.answer, c.connected, data);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(reached, c.reached);
        if (c.answer == 0xFFFFFFFE) {
            EXPECT_EQ(std::memcmp(data, "\0\0\0\0", 4), 0);  // ignored reads give zeros
        }
    }
}

TEST(MapperForwarding, WithoutRemapEveryAccessGoesToPortZeroAndNoSnapshotIsTaken) {
    // The first hook is the remap behaviour, left unbound here. Group mode is on, so an idle group
    // means that no decision was recorded, not that recording was off.
    MapperRig<1, 2> rig(kUseGroup, MapperOwner::Hooks{false});
    auto route = rig.route<AccessRead>();
    uint8_t data[4] = {};
    RequestRecord record = fourByteRecord(data);
    EXPECT_EQ(route.access(0x5010, record), Tx_Result::OK);
    EXPECT_EQ(rig.slaves[0].reads, std::vector<uint64_t>{0x5010});
    // The route is narrowed to its page even though nobody was asked and the address did not
    // change.
    EXPECT_EQ(route.channel->upstream, (AddressRange{0x5000, 0x5FFF}));
    EXPECT_TRUE(rig.mapper->decision_group.isIdle());

    // Asked, the owner's decision is recorded in the group.
    MapperRig<1, 2> asked(kUseGroup);
    auto decided = asked.route<AccessRead>();
    EXPECT_EQ(decided.access(0x5010, record), Tx_Result::OK);
    EXPECT_FALSE(asked.mapper->decision_group.isIdle());
}

TEST(MapperForwarding, SnapshotsAreTakenInGroupModeOrAfterTheFirstReset) {
    struct Case {
        const char* name;
        loom::Params params;
        bool resetFirst;
        bool recorded;
    };
    // Only the default mode before the first reset goes without a record. Either a reset or group
    // mode is enough to have the decision kept.
    const Case cases[] = {{"forward, never reset", {}, false, false},
                          {"forward, after a reset", {}, true, true},
                          {"decision group", kUseGroup, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapperRig<1, 2> rig(c.params);
        // Must come before the access, because that access makes the decision whose recording is
        // checked.
        if (c.resetFirst) rig.mapper->resetFromOwner();
        auto route = rig.route<AccessRead>();
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        route.access(0x1000, record);
        EXPECT_EQ(!rig.mapper->decision_group.isIdle(), c.recorded);
    }
}

TEST(MapperForwarding, DoNotCacheForwardsOnceAndRevokesTheRoute) {
    MapperRig<1, 2> rig;
    rig.owner.onRemap = [](RemapRequest& request) {
        // This one request is still forwarded, to master port 1, but the route must not be reused.
        request.do_not_cache = true;
        return 1u;
    };
    auto route = rig.route<AccessRead>();
    FakeObserver<AccessRead> observer;
    route.channel->addObserver(&observer);
    uint8_t data[4] = {};
    RequestRecord record = fourByteRecord(data);
    EXPECT_EQ(route.access(0x1000, record), Tx_Result::OK);
    EXPECT_EQ(rig.slaves[1].reads.size(), 1u);
    // The only event is the revocation; no narrowing is announced first, and the channel is left
    // with an empty range.
    EXPECT_EQ(observer.events, std::vector<std::string>{"invalidated"});
    EXPECT_TRUE(route.channel->upstream.empty());

    // The same page again must lead to a new question, which brings remaps to 2.
    auto again = rig.route<AccessRead>();
    again.access(0x1000, record);
    EXPECT_EQ(rig.owner.remaps, 2);
}

// The operation code and permission bits that a request entering the
// mapper straight leaves with, when the owner completes it with ABORT,
// capturing it first or not, under the keep table.
TEST(MapperForwarding, CompletionAnswersWithoutForwardingAndPutsTheRequestBack) {
    struct Case {
        const char* name;
        bool capture;
        uint32_t operation;
        uint32_t permissions;
    };
    // A captured request gets back what it arrived with, operation 8 and permission bits 3.
    // Without a capture it leaves with operation 21 and no permission bits.
    const Case cases[] = {{"completed", false, 21, 0}, {"captured, then completed", true, 8, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapperRig<1, 2> rig(kUseGroup);
        uint32_t operationSeen = 0;
        rig.owner.onRemap = [&](RemapRequest& request) {
            request.force_keep_tags = true;
            // Read during the callback, while the captured form is in force. Completion puts the
            // request back, so the value could not be seen afterwards.
            if (c.capture) operationSeen = request.captureTransaction()->request->operation;
            // Ends the request here, so the port returned below is not used and slave 0 must see
            // no read.
            request.completeTransaction(Tx_Result::ABORT);
            return 0u;
        };
        auto route = rig.route<AccessRead>();
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        record.operation = 8;
        record.requestFlags = RequestRecord::PERMISSION_MASK;
        // Uses enter() and not access(), so that record shows the state in which the mapper itself
        // leaves it.
        EXPECT_EQ(route.enter(0x1000, record), Tx_Result::ABORT);
        EXPECT_TRUE(rig.slaves[0].reads.empty());
        EXPECT_EQ(record.operation, c.operation);
        EXPECT_EQ(record.permissionBits(), c.permissions);
        if (c.capture) {
            EXPECT_EQ(operationSeen, 7u);  // the keep table takes 8 to 7
        }
        // The snapshot went back to the group, which cached nothing.
        EXPECT_TRUE(rig.mapper->decision_group.isIdle());
        EXPECT_TRUE(route.channel->upstream.empty());
    }
}

TEST(MapperForwarding, ACaptureShowsTheDecidedTransactionAndTheDecisionIsAppliedOnce) {
    for (const bool terminated : {true, false}) {
        SCOPED_TRACE(terminated ? "an end point takes the route" : "nothing terminates the route");
        MapperRig<1, 2> rig;
        CapturedTransaction seen;
        TransactionAttributes seenAttributes;
        rig.owner.onRemap = [&](RemapRequest& request) {
            // Both changes are made before the capture, which applies the decision as it stands:
            // the captured address is 0x2000 plus the offset 8 of 0x1008, and the captured
            // attributes include PRIVILEGED.
            request.target_page = 0x2000;
            request.live_attributes->flags |= attr::PRIVILEGED;
            const CapturedTransaction* captured = request.captureTransaction();
            // Copies the transaction, and below also the attributes it points to, because the
            // checks run after the callback has returned.
            seen = *captured;
            seenAttributes = *captured->attributes;
            EXPECT_EQ(request.capture_state, RemapRequest::CAPTURED);
            return 0u;
        };
        FakeHandler<AccessRead> endPoint;
        if (terminated) {
            rig.slaves[0].onRead = [&endPoint](DownstreamRequest<AccessRead>* request) {
                // Stands for an end point that accepts the route. In the other pass nobody calls
                // terminate, and the mapper must undo the route after the access.
                request->channel->terminate(&endPoint);
                return Tx_Result(Tx_Result::OK);
            };
        }
        auto route = rig.route<AccessRead>();
        FakeObserver<AccessRead> observer;
        route.channel->addObserver(&observer);
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        EXPECT_EQ(route.access(0x1008, record), Tx_Result::OK);
        EXPECT_EQ(seen.address, 0x2008u);
        EXPECT_EQ(seen.request, &record);
        EXPECT_TRUE(seenAttributes.has(attr::PRIVILEGED));
        EXPECT_EQ(rig.slaves[0].reads, std::vector<uint64_t>{0x2008});  // not translated twice
        ASSERT_EQ(observer.events.size(), terminated ? 1u : 2u);        // one narrowing
        if (terminated) {
            // The end point must be the last handler, so the provisional tail that the capture put
            // there is gone.
            EXPECT_EQ(route.channel->handlerAt(route.channel->handlerCount() - 1), &endPoint);
            // The route is still live in this pass, so the observer has to leave before it is
            // destroyed.
            route.channel->removeObserver(&observer);
        } else {
            EXPECT_EQ(observer.events[1], "invalidated");
            // The revoked route keeps no handler, not even the provisional tail.
            EXPECT_EQ(route.channel->handlerCount(), 0u);
        }
    }
}

TEST(MapperForwarding, TheOperationTableFollowsTheAttributeChange) {
    struct Case {
        const char* name;
        uint32_t arrival;
        uint32_t decided;
        bool forceShareable;
        bool forceKeep;
        const uint8_t* table;
    };
    // A table is chosen when the decision crosses between shareable and not shareable, in either
    // direction. System domain counts as not shareable, and so does 0x103, which lacks the
    // allocate hint, so going from 0 to 0x103 needs no table. The force flags choose one even when
    // the attributes stay as they were.
    const Case cases[] = {
        {"becomes shareable", 0, kShareableCacheable, false, false, mapper_tags::kIntoShareable},
        {"stops being shareable", kShareableCacheable, 0, false, false, mapper_tags::kOutOfShareable},
        {"outer to system", kOuterCacheable, kSystemCacheable, false, false, mapper_tags::kOutOfShareable},
        {"unchanged plain", 0, 0, false, false, nullptr},
        {"unchanged shareable", kShareableCacheable, kShareableCacheable, false, false, nullptr},
        {"forced shareable", kShareableCacheable, kShareableCacheable, true, false,
         mapper_tags::kIntoShareable},
        {"forced keep", 0, 0, false, true, mapper_tags::kKeep},
        {"inner, no allocate hint", 0, 0x103, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapperRig<1, 2> rig;
        rig.owner.onRemap = [&c](RemapRequest& request) {
            // Overwrites the attributes through the live pointer, so the route itself changes and
            // not a copy given to the owner.
            request.live_attributes->flags = c.decided;
            request.force_shareable_tags = c.forceShareable;
            request.force_keep_tags = c.forceKeep;
            return 0u;
        };
        // No case decides on this value, so it would show that the slave was never reached.
        uint32_t flagsSeen = ~0u;
        rig.slaves[0].onRead = [&flagsSeen](DownstreamRequest<AccessRead>* request) {
            flagsSeen = request->channel->key.flags;
            return Tx_Result(Tx_Result::OK);
        };
        TransactionAttributes key;
        key.flags = c.arrival;
        auto route = rig.route<AccessRead>(key);
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        route.access(0x1000, record);
        // Compares the address of the table, with null for none. What the tables contain is
        // checked separately in TheOperationTablesHoldTheirRows.
        EXPECT_EQ(route.channel->operationTable().entries, c.table);
        EXPECT_EQ(flagsSeen, c.decided);  // the route carries the decided attributes
    }
}

// The tables byte for byte, as hexadecimal rows.
std::string tableRow(const uint8_t* table) {
    std::string row;
    // Room for a space, two digits and the terminating zero, the longest piece that snprintf
    // writes here.
    char byte[4];
    for (uint32_t i = 0; i < mapper_tags::kLength; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", table[i]);
        row += byte;
    }
    return row;
}

TEST(MapperForwarding, TheOperationTablesHoldTheirRows) {
    // The tables are compared as text, so a failure prints both rows in full and the differing
    // entry can be found by its position.
    EXPECT_EQ(tableRow(mapper_tags::kKeep),
              "C0 C1 C2 C3 C4 C5 C6 C7 C7 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 D7");
    EXPECT_EQ(tableRow(mapper_tags::kIntoShareable),
              "01 01 01 01 01 01 06 07 08 15 15 0C 0C 0C 0C 0C 0C 15 12 13 14 15 16 17");
    EXPECT_EQ(tableRow(mapper_tags::kOutOfShareable),
              "00 00 00 00 00 00 06 07 08 15 15 0B 0B 0B 0B 0B 0B 15 12 13 14 15 16 17");
}

// Whether the handler that the owner names for the route joins the chain.
template <typename Access>
bool handlerJoins(bool flipDirection, bool capture) {
    MapperRig<1, 2> rig;
    FakeHandler<Access> handler;
    rig.owner.onRemap = [&](RemapRequest& request) {
        request.channel_handler = &handler;
        // Makes the direction in the request disagree with the Access type of the route. The
        // mapper must then leave the handler out, as it could not serve this channel.
        if (flipDirection) request.is_read = !request.is_read;
        if (capture) request.captureTransaction();
        return 0u;
    };
    auto route = rig.template route<Access>();
    uint8_t data[4] = {};
    RequestRecord record = fourByteRecord(data);
    route.access(0x1000, record);
    // Looks for the handler by address along the whole chain, so its position does not matter.
    // This has to happen before the return, which destroys the handler and the rig.
    for (std::size_t i = 0; i < route.channel->handlerCount(); ++i)
        if (route.channel->handlerAt(i) == &handler) return true;
    return false;
}

TEST(MapperForwarding, ANamedHandlerJoinsOnlyARouteOfItsDirection) {
    EXPECT_TRUE(handlerJoins<AccessRead>(false, false));
    EXPECT_TRUE(handlerJoins<AccessWrite>(false, false));
    EXPECT_FALSE(handlerJoins<AccessRead>(true, false));
    EXPECT_FALSE(handlerJoins<AccessWrite>(true, false));
    // Behind a captured transaction's provisional tail it would see nothing.
    EXPECT_FALSE(handlerJoins<AccessRead>(false, true));
}

TEST(MapperForwarding, AnIntermediaryRouteRunsThroughAChannelHandler) {
    for (const bool emptyRange : {false, true}) {
        SCOPED_TRACE(emptyRange ? "empty range" : "page range");
        MapperRig<1, 2> rig;
        FakeIntermediary intermediary;
        rig.owner.onRemap = [&intermediary](RemapRequest& request) {
            request.intermediary = &intermediary;
            return 1u;
        };
        auto route = rig.route<AccessRead>();
        // Clears the range before the first access. The read still passes the intermediary and
        // reaches slave 1, but no handler remains in the channel, so this request is the only one
        // served that way.
        if (emptyRange) route.channel->upstream = {};
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        EXPECT_EQ(route.access(0x1000, record), Tx_Result::OK);
        EXPECT_EQ(intermediary.reads, 1);
        EXPECT_EQ(rig.slaves[1].reads.size(), 1u);
        // Holds for both passes: the mapper keeps the handler in its own list even when the
        // channel does not hold it.
        EXPECT_EQ(rig.mapper->slotCount(), 1u);  // the mapper lists the route's handler
        if (emptyRange) {
            EXPECT_EQ(route.channel->handlerCount(), 0u);
            continue;
        }
        // The route's later accesses pass the handler, not the owner.
        EXPECT_EQ(route.access(0x1004, record), Tx_Result::OK);
        EXPECT_EQ(intermediary.reads, 2);
        // Two accesses to the page but one question to the owner, so the second was served by the
        // handler left in the chain.
        EXPECT_EQ(rig.owner.remaps, 1);
    }
}

// Over an empty range the intermediary route runs through the chain head,
// which keeps a read grant only when it fits its permitted range.
TEST(MapperForwarding, AGrantThroughTheChainHeadIsKeptOnlyWhenItFits) {
    struct Case {
        const char* name;
        AddressRange granted;
        AddressRange permitted;
        bool kept;
    };
    const Case cases[] = {
        {"granted, nothing permitted", {0x1000, 0x1FFF}, {}, false},
        {"permitted, nothing granted", {}, {0x1000, 0x1FFF}, false},
        {"overlapping", {0x1000, 0x1FFF}, {0x1800, 0x27FF}, false},
        {"disjoint", {0x1000, 0x1FFF}, {0x3000, 0x3FFF}, true},
        {"both empty", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapperRig<1, 2> rig;
        FakeIntermediary intermediary;
        // Static, so a grant that is kept does not point to storage that has ended with the
        // callback.
        static const uint8_t storage[4] = {};
        intermediary.onRead = [&c](uint64_t, RequestRecord* record, RemapContextTransactionGenerator*) {
            // The intermediary fills in the grant itself, so each case controls the granted and
            // the permitted range exactly, with no slave involved.
            record->readStorage = storage;
            record->readGranted = 1;
            record->granted = c.granted;
            record->metadata.first = c.permitted.first;
            record->metadata.last = c.permitted.last;
            record->metadata.permissions = MetaDataView::READ_BITS | MetaDataView::WRITE_BITS;
            return Tx_Result(Tx_Result::OK);
        };
        rig.owner.onRemap = [&intermediary](RemapRequest& request) {
            request.intermediary = &intermediary;
            return 0u;
        };
        auto route = rig.route<AccessRead>();
        route.channel->upstream = {};
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        record.directWanted = 1;
        EXPECT_EQ(route.enter(0x1000, record), Tx_Result::OK);
        // The storage pointer, the granted flag and the read permission bits must agree. A grant
        // taken back in only one of them would still tell the master that it may read directly.
        EXPECT_EQ(record.readStorage != nullptr, c.kept);
        EXPECT_EQ(record.readGranted, c.kept ? 1 : 0);
        EXPECT_EQ(record.metadata.permissions & MetaDataView::READ_BITS,
                  c.kept ? MetaDataView::READ_BITS : 0u);
    }
}

// Counts the mapper's "ArchMsg.Error.BusActiveDuringReset" events.
struct ActiveDuringReset : trace_test::RecordCollector {
    // Counts from its construction on, so it must be made before the access in question. The
    // source has no fields, hence the 0.
    explicit ActiveDuringReset(BusMapperCore& mapper) {
        subscribe(mapper.bus_active_during_reset.getEventClass(0));
    }
};

TEST(MapperForwarding, OnlyNonDebugAccessesAreBusActivity) {
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        MapperRig<1, 2> rig;
        ActiveDuringReset events(*rig.mapper);
        // Puts the mapper into reset before the access, since the event is about activity while
        // reset is asserted.
        rig.mapper->setResetLevel(loom::SignalState::Asserted);
        TransactionAttributes key;
        key.flags = debug ? attr::DEBUG : 0;
        auto route = rig.route<AccessWrite>(key);
        uint8_t data[4] = {};
        RequestRecord record = fourByteRecord(data);
        EXPECT_EQ(route.access(0x1000, record), Tx_Result::OK);  // passes during reset
        // A debug access passes in the same way but leaves no trace: no event, and bus_seen_active
        // stays false, so it cannot cause a late-reset message either.
        EXPECT_EQ(events.records.size(), debug ? 0u : 1u);
        EXPECT_EQ(rig.mapper->bus_seen_active, !debug);
    }
}

TEST(MapperForwarding, ADiscoveryProbeVisitsEveryMasterPortAndNamesTheNode) {
    // The bus map is shared by the whole process. It is cleared before the test against leftovers
    // of earlier ones, and again at the end for those that follow.
    BusMapSingleton::resetForTests();
    {
        auto mapper = makeMapper<1, 2>();
        MapperOwner owner(*mapper);
        bus_topology_test::FakeMaster master("board.cpu");
        master.port.connectTo(&mapper->slavePort(0));
        bus_topology_test::FakeSlave first("board.ram0", 0x1000);
        bus_topology_test::FakeSlave second("board.ram1", 0x1000);
        mapper->masterPort(0).connectTo(&first.port);
        mapper->masterPort(1).connectTo(&second.port);
        // Starts the discovery at the master. The probe travels down through the mapper, which
        // passes it to both master ports instead of choosing one as for an ordinary request.
        master.handleEvent(BusEvent::Discover, "");

        MapperBusNode& node = mapper->bus_node;
        EXPECT_STREQ(node.getName(), "board");
        ASSERT_EQ(node.numDownstreamLinks(), 2u);
        // The links must be in master port order, so an index in the node matches the port it came
        // from.
        EXPECT_EQ(node.downstreamNode(0), &first.node);
        EXPECT_EQ(node.downstreamNode(1), &second.node);
        // A probe is not traffic: the owner is not asked for a decision, and a first reset
        // afterwards would not be reported as late.
        EXPECT_EQ(owner.remaps, 0);
        EXPECT_FALSE(mapper->bus_seen_active);
    }
    // Placed after the inner block, so the mapper and the fakes are already destroyed when the map
    // is cleared.
    BusMapSingleton::resetForTests();
}

}  // namespace
}  // namespace qfx::testing
