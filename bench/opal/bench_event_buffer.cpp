// One incoming "ec_eventBuffer" event of eight fields handed to the event
// add-on's handler and appended to its buffer, emptied every 1000 events,
// beside a memcpy of the same record words onto the end of a reused vector.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "opal/events/opal_event_stream_set.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_stream_info.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"
#include "opal/msg/opal_request_origin.h"
#include "bench/simulation/opal_router.h"

using namespace opal::r0main;

namespace {

constexpr uint64_t kResetInterval = 1000;
constexpr const char* kFieldNames[8] = {"ADDR", "DATA", "SIZE", "MODE", "PC", "CYCLES", "CORE", "FLAGS"};

OpalErrorCode createStream(void* set, EventStream*& stream, const EventSourceInfo&,
                           const std::vector<std::string>&) {
    stream = new OpalEventStream(static_cast<EventStreamSet*>(set));
    return E_ok;
}

// A source instance whose event add-on holds one buffer collecting its
// source "BENCH"; the buffer's stream is esId 0.
struct Setup {
    Setup() {
        EventSourceEntry& entry = events.addEventSource("BENCH");
        entry.streamCreateDelegate.set(&set, &createStream);
        OpalOutgoingRequest create;
        create.beginRequest("eventBuffer_create", source.getInstId());
        std::vector<EventStreamInfo> infos(1);
        infos[0].instId = source.getInstId();
        infos[0].evSrcId = 0;
        create.messageBuffer.writeKey(recordkeys::kEventStreamInfos);
        writeRecordArray(create.messageBuffer, infos, writeEventStreamInfo);
        create.getParams().countMember();
        client.throwingCaller.sendRequest(create);
    }

    // The event's message: "time", the eight fields, "esId" and "sInstId".
    std::vector<uint64_t> eventMessage() {
        OpalOutgoingRequest event;
        event.beginRequest("ec_eventBuffer", source.getInstId());
        OpalWordJsonObjectWriter& params = event.getParams();
        params.addU64(recordkeys::kTime, 123456);
        event.messageBuffer.writeKey(recordkeys::kFields);
        OpalWordJsonObjectWriter fields = event.messageBuffer.beginObject();
        for (uint64_t i = 0; i < 8; ++i) fields.addU64(OpalPreEncodedKey(kFieldNames[i]), 0x20001000 + i);
        fields.close();
        params.countMember();
        params.addU64(recordkeys::kEsId, 0);
        params.addU64(recordkeys::kSInstId, source.getInstId());
        event.finishMessage();
        return std::vector<uint64_t>(event.messageBuffer.data(),
                                     event.messageBuffer.data() + event.messageBuffer.size());
    }

    bench::OpalRouterWithEvents router;
    OpalInstance source{&router, "bench.source", OpalInstance::FLAG_THROW_ON_ERROR};
    EventStreamSet set;
    OpalInstanceEvent events{&source};
    // Gone first: the source's add-on takes the news that it left.
    OpalInstance client{&router, "bench.client", OpalInstance::FLAG_THROW_ON_ERROR};
};

void BM_EventBufferAdd(benchmark::State& state) {
    // The bench plays the program's own host code.
    const opal::r0main::OpalProgramWork program(nullptr);
    Setup setup;
    const std::vector<uint64_t> message = setup.eventMessage();
    uint64_t count = 0;
    for (auto _ : state) {
        OpalReceivedRequest request(message.data());
        setup.events.ec_eventBuffer(request);
        if (++count % kResetInterval == 0) setup.events.clearEventBuffer(0);
    }
    if (!setup.events.hasEventBuffer(0)) state.SkipWithError("no event buffer");
}
BENCHMARK(BM_EventBufferAdd);

void BM_Baseline_EventBufferAdd(benchmark::State& state) {
    // The record the buffer keeps: "fields" copied, then "time" and
    // "esInfoId".
    OpalWordJsonWriter record;
    OpalWordJsonObjectWriter object = record.beginObject();
    record.writeKey(recordkeys::kFields);
    OpalWordJsonObjectWriter fields = record.beginObject();
    for (uint64_t i = 0; i < 8; ++i) fields.addU64(OpalPreEncodedKey(kFieldNames[i]), 0x20001000 + i);
    fields.close();
    object.countMember();
    object.addU64(recordkeys::kTime, 123456);
    object.addU64(recordkeys::kEsInfoId, 0);
    object.close();
    std::vector<uint64_t> buffer;
    uint64_t count = 0;
    for (auto _ : state) {
        const size_t end = buffer.size();
        buffer.resize(end + record.size());
        std::memcpy(buffer.data() + end, record.data(), record.size() * sizeof(uint64_t));
        benchmark::DoNotOptimize(buffer.data());
        if (++count % kResetInterval == 0) buffer.clear();
    }
}
BENCHMARK(BM_Baseline_EventBufferAdd);

}  // namespace
