// The bus logger: routes through it stay cached while nobody listens,
// listening makes every access of a new route pass the logger, and its
// events carry the access, the response encoding, the latency and the data;
// snoops are traced only when asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bus/dvm/snoop_request.h"
#include "bus/interconnect/bus_logger.h"
#include "bus/master/bus_logger_factory.h"
#include "bus/master/qfxbusmaster.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "framework/trace/component_trace.h"
#include "tests/bus/interconnect/bus_mapper_route.h"
#include "tests/bus/master/master_fixture.h"
#include "tests/bus/trace_field_probe.h"

namespace qfx::testing {
namespace {

// A logger with a master above (a route into "qfxbus_s", whose port also
// records the bus-map changes the child announces) and a memory below.
struct LoggerRig {
    // The logger sits between two connections made at different times: upstream is attached to
    // slave_port while the members are built, and the memory is joined to master_port in the body.
    // No access may run before both are in place.
    explicit LoggerRig(const loom::Params& params = {})
        : logger("board:logger", nullptr, params), upstream(logger.slave_port) {
        logger.master_port.connectTo(&memory.port);
    }

    // One access of `beats` beats of 4 bytes at 0x1000 on a new route.
    template <typename Access>
    Tx_Result access(uint8_t* data, uint32_t beats = 1, const TransactionAttributes& key = {}) {
        // The attributes belong to the route and not to the record, so each call builds a fresh
        // route from `key`. The buffer has to hold beats * 4 bytes, for example 16 for four beats.
        MapperRoute<Access> route(upstream.port, key);
        RequestRecord record = fourByteRecord(data);
        record.beats = beats;
        return route.access(0x1000, record);
    }

    // Declaration order matters here: upstream is built from logger.slave_port, so logger must
    // come before it. Destruction runs the other way, and the memory outlives both.
    FakeMemory memory;
    QFXBusLogger logger;
    MapperUpstream upstream;
};

TEST(BusLogger, WithoutListenersTheRouteIsCachedAndNothingIsTraced) {
    LoggerRig rig;
    MapperRoute<AccessRead> route(rig.upstream.port);
    uint8_t data[4];
    RequestRecord record = fourByteRecord(data);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(route.access(0x1000, record), Tx_Result::OK);
    EXPECT_EQ(rig.memory.portCalls, 1);  // later reads ran down the cached channel
    // The two counters belong together: one port call but three endpoint calls show that all three
    // reads were served although only the first one had to find its way through the ports.
    EXPECT_EQ(rig.memory.endPointCalls, 3);
    EXPECT_FALSE(rig.logger.isIntercepting());
    EXPECT_TRUE(rig.upstream.changes.empty());
}

TEST(BusLogger, ListeningFollowsTheAccessSourcesWithOneMapChangePerChange) {
    LoggerRig rig;
    // First and last address of a change that covers the full 64-bit range, as starting or
    // stopping to listen concerns routes to any address.
    const std::pair<uint64_t, uint64_t> wholeSpace{0, ~uint64_t{0}};
    uint8_t data[4];
    // This read runs before any probe exists, so it does not enter the count of 2 further down.
    rig.access<AccessRead>(data);
    {
        // A probe listens for as long as it lives. The nested scopes therefore decide when
        // listening starts and stops, and moving a brace changes what is tested.
        FieldProbe reads(rig.logger.read_access, "PADDR");
        EXPECT_TRUE(rig.logger.isIntercepting());
        ASSERT_EQ(rig.upstream.changes, (std::vector<std::pair<uint64_t, uint64_t>>{wholeSpace}));
        {
            FieldProbe starts(rig.logger.write_access_start, "PADDR");  // a second source: no change
            EXPECT_EQ(rig.upstream.changes.size(), 1u);
        }
        // The inner probe is gone but `reads` still listens, so the logger goes on intercepting
        // and has nothing to announce.
        EXPECT_EQ(rig.upstream.changes.size(), 1u);

        // The route is created after the probe, so it is decided while the logger intercepts. A
        // second event for 0x1004 shows that the route was not shortened past the logger after its
        // first access.
        MapperRoute<AccessRead> route(rig.upstream.port);
        RequestRecord record = fourByteRecord(data);
        route.access(0x1000, record);
        route.access(0x1004, record);
        EXPECT_EQ(reads.count(), 2u);  // each access of the route passes the logger
        EXPECT_EQ(reads.number(), 0x1004u);
    }
    EXPECT_FALSE(rig.logger.isIntercepting());
    // The last listener has left, which is announced like the arrival of the first: one change for
    // each switch, two in all.
    EXPECT_EQ(rig.upstream.changes.size(), 2u);
}

TEST(BusLogger, DebugAccessesAreTracedOnlyWithTraceDebug) {
    for (bool traceDebug : {false, true}) {
        SCOPED_TRACE(traceDebug);
        LoggerRig rig(loom::Params{{"trace_debug", traceDebug ? "true" : "false"}});
        FieldProbe reads(rig.logger.read_access, "PADDR");
        TransactionAttributes debug;
        // The debug mark is part of the route's attributes, so it is set on the key before the
        // route is built.
        debug.flags = attr::DEBUG;
        uint8_t data[4];
        rig.access<AccessRead>(data, 1, debug);
        // The debug read adds an event only with the option, the ordinary read below adds one in
        // both runs: 0 then 1 without trace_debug, 1 then 2 with it.
        EXPECT_EQ(reads.count(), traceDebug ? 1u : 0u);
        rig.access<AccessRead>(data);
        EXPECT_EQ(reads.count(), traceDebug ? 2u : 1u);
    }
}

// A memory that grants direct access in both directions: no grant comes back
// through the logger, whether anybody listens or not, on the access that
// decides the route and on the cached route's next one.
template <typename Access>
void expectNoGrantThroughTheLogger(bool listening) {
    LoggerRig rig;
    rig.memory.grant = true;
    std::unique_ptr<FieldProbe> probe;
    // Held by pointer so that listening can be optional and still last for the whole loop. It must
    // start before the route is built, and it sits on read_access even when Access is AccessWrite.
    if (listening) probe = std::make_unique<FieldProbe>(rig.logger.read_access, "PADDR");
    MapperRoute<Access> route(rig.upstream.port);
    uint8_t data[4] = {};
    for (int i = 0; i < 2; ++i) {
        // A new record for each round, so that nothing left from the first access can influence
        // the checks of the second.
        RequestRecord record = fourByteRecord(data);
        // The record asks for direct access; without that request the empty grant fields below
        // would prove little.
        record.directWanted = 1;
        ASSERT_EQ(route.access(0x1000, record), Tx_Result::OK);
        EXPECT_EQ(record.readStorage, nullptr);
        EXPECT_EQ(record.writeStorage, nullptr);
        EXPECT_EQ(record.readGranted, 0);
        EXPECT_EQ(record.writeGranted, 0);
        EXPECT_TRUE(record.granted.empty());
    }
    // With no grant handed out, both accesses had to be served by the memory itself.
    EXPECT_EQ(rig.memory.endPointCalls, 2);
}

TEST(BusLogger, NoDirectAccessGrantPassesTheLogger) {
    for (bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "listening" : "idle");
        expectNoGrantThroughTheLogger<AccessRead>(listening);
        expectNoGrantThroughTheLogger<AccessWrite>(listening);
    }
}

TEST(BusLogger, AFourBeatWriteAndReadCarryTheirFields) {
    LoggerRig rig;
    TransactionAttributes key;
    // The attribute values all differ, so a trace field filled from the wrong attribute fails the
    // comparison.
    key.flags = 0x403;
    key.masterId = 7;
    key.userValue = 0x55;
    key.context = 0x99;
    uint8_t written[16];
    for (int i = 0; i < 16; ++i) written[i] = static_cast<uint8_t>(0xA0 + i);
    // The memory adds 25 while serving, and LATENCY of the finished access has to show exactly
    // that.
    rig.memory.onServe = [](RequestRecord& record) { record.latency += 25; };

    const char* fields[] = {"PADDR", "ACCESS_SIZE", "NUMBER_OF_BEATS", "MASTER_ID",
                            "ATTR",  "ACE",         "USER_FLAGS",      "EXTENDED_ID"};
    // Entries pair with `fields` by index, so both lists must be changed together. ACCESS_SIZE is
    // the power of two of the beat width: 2 means 1 << 2 = 4 bytes, and 4 beats make the 16 bytes
    // of `written`.
    const uint64_t expected[] = {0x1000, 2, 4, 7, 0x403, RequestRecord::OPERATION_DEFAULT, 0x55, 0x99};
    std::vector<std::unique_ptr<FieldProbe>> writeDone, writeStart;
    for (const char* field : fields) {
        // Each probe stays at one address while the vectors grow, since only the pointers move.
        writeDone.push_back(std::make_unique<FieldProbe>(rig.logger.write_access, field));
        writeStart.push_back(std::make_unique<FieldProbe>(rig.logger.write_access_start, field));
    }
    FieldProbe response(rig.logger.write_access, "RESPONSE"), latency(rig.logger.write_access, "LATENCY");
    FieldProbe doneData(rig.logger.write_access, "DATA"), startData(rig.logger.write_access_start, "DATA");
    ASSERT_EQ(rig.access<AccessWrite>(written, 4, key), Tx_Result::OK);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(fields[i]);
        ASSERT_EQ(writeDone[i]->count(), 1u);
        EXPECT_EQ(writeDone[i]->number(), expected[i]);
        EXPECT_EQ(writeStart[i]->number(), expected[i]);
    }
    const std::vector<uint8_t> sixteen(written, written + 16);
    EXPECT_EQ(response.number(), 0u);
    EXPECT_EQ(latency.number(), 25u);
    EXPECT_EQ(doneData.bytes(), sixteen);
    // A write has its data from the beginning, so the start event already carries all 16 bytes.
    EXPECT_EQ(startData.bytes(), sixteen);

    FieldProbe readStart(rig.logger.read_access_start, "DATA"), readDone(rig.logger.read_access, "DATA");
    uint8_t read[16] = {};
    ASSERT_EQ(rig.access<AccessRead>(read, 4, key), Tx_Result::OK);
    // When a read starts there is no data yet, and a single zero byte takes its place. The
    // finished read then carries the 16 bytes that the write above left in the memory.
    EXPECT_EQ(readStart.bytes(), std::vector<uint8_t>{0});
    EXPECT_EQ(readDone.bytes(), sixteen);
}

TEST(BusLogger, DataWithoutSizeOrBuffer) {
    LoggerRig rig;
    FieldProbe data(rig.logger.write_access, "DATA");
    MapperRoute<AccessWrite> route(rig.upstream.port);
    uint8_t bytes[4] = {1, 2, 3, 4};
    RequestRecord noSize = fourByteRecord(bytes);
    // With a negative size no length can be worked out, so the event is still sent but its DATA is
    // empty, although the record has a buffer.
    noSize.size = -1;
    route.access(0x1000, noSize);
    EXPECT_TRUE(data.bytes().empty());
    RequestRecord noBuffer = fourByteRecord(nullptr);
    route.access(0x1000, noBuffer);
    // Here the length is known but the buffer is null: DATA is one zero byte, not an empty list,
    // which keeps the two cases apart.
    EXPECT_EQ(data.bytes(), std::vector<uint8_t>{0});
    RequestRecord probe = fourByteRecord(bytes);
    probe.beats = 0;
    route.access(0x1000, probe);
    EXPECT_EQ(data.count(), 2u);  // an access without beats is not traced
}

TEST(BusLogger, ResponseEncoding) {
    struct Case {
        Tx_Result::Code result;
        bool exclusive;
        uint64_t response;
    };
    // EXCLUSIVE changes the meaning of success: an exclusive OK gives 1, while a failed exclusive
    // gives 0, the same as an ordinary OK. WONTPREFETCH shares 3 with DECODEABORT, so the trace
    // alone cannot tell these two apart.
    const Case cases[] = {{Tx_Result::OK, true, 1},
                          {Tx_Result::OK, false, 0},
                          {Tx_Result::EXCLUSIVEABORT, true, 0},
                          {Tx_Result::ABORT, false, 2},
                          {Tx_Result::DECODEABORT, false, 3},
                          {Tx_Result::WONTPREFETCH, false, 3}};
    LoggerRig rig;
    FieldProbe response(rig.logger.read_access, "RESPONSE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        rig.memory.answer = c.result;
        TransactionAttributes key;
        // Exclusiveness is a route attribute, so every case takes a new route through the one rig;
        // the probe then reports the latest event.
        key.flags = c.exclusive ? attr::EXCLUSIVE : 0;
        uint8_t data[4];
        EXPECT_EQ(rig.access<AccessRead>(data, 1, key), c.result);  // passed on unchanged
        EXPECT_EQ(response.number(), c.response);
    }
}

// A snoop from below, as the memory's side of the bus sends it.
struct Snoop {
    uint8_t line[64];
    ACE::SnoopRequest request;
    Snoop() {
        for (int i = 0; i < 64; ++i) line[i] = static_cast<uint8_t>(i);
        request.operation = 3;
        // The range includes its last byte: 0x207F - 0x2040 + 1 = 64, the length of `line`. The
        // non-secure bit travels inside both addresses and has to be set in each.
        request.first = ACE::kSnoopNonSecureBit | 0x2040;
        request.last = ACE::kSnoopNonSecureBit | 0x207F;
        request.domain = 1;
        request.triggeringOperation = 13;
        // The request points into this same object, so a copied Snoop would still refer to the
        // line of the original.
        request.data = line;
    }
};

TEST(BusLogger, SnoopSourcesExistOnlyWithTraceSnoops) {
    LoggerRig rig;
    // The four are the start and the completion of reads and of writes; trace_snoops adds the
    // snoop request and the snoop response, which makes six.
    EXPECT_EQ(rig.logger.traceRegistry().getNumberOfTraceSources(), 4u);
    EXPECT_EQ(rig.logger.traceRegistry().getTraceSourceByName("SNOOP_REQUEST"), nullptr);
    Snoop snoop;
    rig.memory.port.connector.aceSnoopRequest(&snoop.request);
    ASSERT_EQ(rig.upstream.snoops.size(), 1u);  // forwarded by the child alone
    // Comparing addresses shows that the very same request object goes up, so a response written
    // into it by the master above is visible to the sender.
    EXPECT_EQ(rig.upstream.snoops[0].first, &snoop.request);

    LoggerRig tracing(loom::Params{{"trace_snoops", "1"}});
    EXPECT_EQ(tracing.logger.traceRegistry().getNumberOfTraceSources(), 6u);
    EXPECT_NE(tracing.logger.traceRegistry().getTraceSourceByName("SNOOP_RESPONSE"), nullptr);
}

TEST(BusLogger, SnoopEvents) {
    LoggerRig rig(loom::Params{{"trace_snoops", "1"}});
    FieldProbe address(rig.logger.snoop_request, "PADDR"), size(rig.logger.snoop_request, "SIZE"),
        ns(rig.logger.snoop_request, "NS"), operation(rig.logger.snoop_request, "ACE_OPERATION"),
        cause(rig.logger.snoop_request, "FOR_ACE_OPERATION"), domain(rig.logger.snoop_request, "DOMAIN");
    FieldProbe shared(rig.logger.snoop_response, "CRRESP_SHARED"), data(rig.logger.snoop_response, "DATA");
    // The response bits stand as the snooped master above would leave them.
    Snoop snoop;
    snoop.request.response = ACE::SNOOP_IS_SHARED;
    rig.memory.port.connector.aceSnoopRequest(&snoop.request);
    EXPECT_EQ(rig.upstream.snoops.size(), 1u);
    ASSERT_EQ(address.count(), 1u);
    // The logger splits the address: PADDR is 0x2040 without the non-secure bit, which appears as
    // NS instead.
    EXPECT_EQ(address.number(), 0x2040u);
    EXPECT_EQ(size.number(), 64u);
    EXPECT_EQ(ns.number(), 1u);
    EXPECT_EQ(domain.number(), 1u);
    EXPECT_EQ(operation.number(), 3u);
    EXPECT_EQ(cause.number(), 13u);
    EXPECT_EQ(shared.number(), 1u);
    // The response does not announce a data transfer, so DATA is the single zero byte even though
    // the request has a line attached.
    EXPECT_EQ(data.bytes(), std::vector<uint8_t>{0});

    // This replaces the shared bit rather than adding to it. Now the response announces data, and
    // all 64 bytes of the line are traced.
    snoop.request.response = ACE::SNOOP_DATA_TRANSFER;
    rig.memory.port.connector.aceSnoopRequest(&snoop.request);
    EXPECT_EQ(data.bytes(), std::vector<uint8_t>(snoop.line, snoop.line + 64));

    rig.memory.port.connector.debugACESnoopRequest(&snoop.request);  // without trace_debug: not traced
    // Both counts stay at the two ordinary snoops sent above.
    EXPECT_EQ(address.count(), 2u);
    EXPECT_EQ(data.count(), 2u);
}

TEST(BusLogger, MasterPortWithTheLoggerOption) {
    FakeMemory memory;
    loom::Component owner("board:cpu", nullptr);
    qfxbusmaster_t port;
    port.initialise(0, "bus", &owner, nullptr, nullptr, true, nullptr);
    port.connectTo(&memory.port);
    ASSERT_EQ(owner.children().count(), 2u);
    // The port creates its logger as a child of the owner, where it is the last of the two
    // children. The cast fails if another kind of component stands there.
    auto* logger = dynamic_cast<QFXBusLogger*>(owner.children().list().back());
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->getName(), "bus[0].qfxbusmaster");

    FieldProbe writes(logger->write_access, "PADDR");
    TransactionAttributes attributes;
    RequestContext context;
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    AccessDescriptor descriptor;
    // Again a power of two: 1 << 3 = 8 bytes, the whole of `data`.
    descriptor.size = 3;
    descriptor.data = data;
    EXPECT_EQ(port.write(&attributes, &context, 0x1008, descriptor), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(memory.bytes(0x1008), data, 8), 0);
    ASSERT_EQ(writes.count(), 1u);
    EXPECT_EQ(writes.number(), 0x1008u);
}

TEST(BusLoggerFactory, PublishesTheLoggerDescription) {
    QFXBusLoggerFactory* factory = createQFXBusLoggerFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    // The entry is looked at only while the factory is held; every check on it comes before
    // release().
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_STREQ(entry.targetInfo->targetName, "QFXBusLogger");
    EXPECT_STREQ(entry.targetInfo->version, "unreleased");
    EXPECT_STREQ(entry.targetInfo->description, "Bus Logger");
    EXPECT_STREQ(entry.targetInfo->classification, "Bus");
    ASSERT_EQ(entry.parameterCount, 2u);
    const quorix::QEDIParameterInfo_t& snoops = entry.parameterInfos[0];
    EXPECT_EQ(snoops.id, 0u);
    EXPECT_STREQ(snoops.name, "trace_snoops");
    EXPECT_EQ(snoops.dataType, quorix::QEDI_PARAM_BOOL);
    EXPECT_STREQ(snoops.description, "Enable tracing of ACE snoop requests");
    EXPECT_EQ(snoops.maxValue, 0);
    EXPECT_EQ(entry.parameterInfos[1].id, 1u);
    EXPECT_STREQ(entry.parameterInfos[1].name, "trace_debug");
    EXPECT_STREQ(entry.parameterInfos[1].description, "Enable tracing of debug transactions");

    // The component belongs to the caller, not to the factory: it is still used after release()
    // and is deleted by the unique_ptr.
    std::unique_ptr<loom::ComponentBase> logger(factory->instantiate("board:logger", nullptr, {}));
    factory->release();
    EXPECT_NE(dynamic_cast<QFXBusLogger*>(logger.get()), nullptr);
    EXPECT_NE(logger->findPort("qfxbus_s"), nullptr);
    EXPECT_NE(logger->findPort("qfxbus_m"), nullptr);
}

}  // namespace
}  // namespace qfx::testing
