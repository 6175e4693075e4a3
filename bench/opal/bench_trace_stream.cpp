// One event of a typed trace source with three fields (two numbers, one
// short text) delivered by an enabled trace-source stream as a notification
// to an in-process receiver whose "ec_" function does nothing, beside the
// same source with a plain consumer that writes the same callback by hand
// into a reused buffer and sends it through the same router.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/trace/event_source.h"
#include "framework/trace/opal_trace_stream.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "opal/msg/opal_request_origin.h"
#include "bench/simulation/opal_router.h"

using namespace opal::r0main;

namespace {

// A typed source is fired once per iteration, and what listens to it differs. In the first
// benchmark a stream made for the source turns the event into the callback message. In the second
// a callback on the source's event class unpacks the raw record and writes that message itself.
// Each benchmark builds its own TraceSetup, and both drain the router inside the timed loop, so
// delivery to the receiver is part of both times.
constexpr OpalPreEncodedKey kTraceMethod("ec_ACCESS");
constexpr OpalPreEncodedKey kTraceInstId("instId");
constexpr OpalPreEncodedKey kTraceTime("time");
constexpr OpalPreEncodedKey kTraceFields("fields");
constexpr OpalPreEncodedKey kTraceEsId("esId");
constexpr OpalPreEncodedKey kTraceSInstId("sInstId");
constexpr OpalPreEncodedKey kTraceAddr("ADDR");
constexpr OpalPreEncodedKey kTraceData("DATA");
constexpr OpalPreEncodedKey kTraceName("NAME");
constexpr uint16_t kNameMax = 16;

constexpr const char* kTraceCallbackInfo =
    R"({"description":"Takes an event.","args":{},"errors":[],"retval":{"type":"Null"}})";

// Kept outside the benchmark and not reset, so event times run on when the benchmark function is
// called again, while DATA starts again at 1. The baseline instead counts time in its consumer,
// from 1 in each run.
uint64_t gBenchTicks = 0;

uint64_t benchTicks() {
    return ++gBenchTicks;
}

class TraceReceiver : public OpalInstance {
public:
    explicit TraceReceiver(rvx::OpalRouter& router)
        : OpalInstance(&router, "bench.receiver", FLAG_THROW_ON_ERROR) {
        functionDecoder.registerFunction(this, "ec_ACCESS", &TraceReceiver::ec_ACCESS, kTraceCallbackInfo,
                                         "Bench");
    }

private:
    void ec_ACCESS(OpalReceivedRequest&) {}
};

// The fields are added in the order of the template arguments, which is also the order of the
// values given to fire(). HandWrittenConsumer::send reads the record at fixed offsets, so a field
// added, moved or resized here must be followed there.
struct AccessSource : loom::EventSource<uint64_t, uint64_t, const char*> {
    AccessSource() : EventSource("ACCESS", "Bus accesses.") {
        addField("ADDR", "", QTX::v1::kFieldUnsigned, 8, 0);
        addField("DATA", "", QTX::v1::kFieldUnsigned, 8, 0);
        addField("NAME", "", QTX::v1::kFieldString, 0, kNameMax);
    }
};

struct TraceSetup {
    bench::OpalRouterWithEvents router;
    OpalInstance source{&router, "bench.source", OpalInstance::FLAG_THROW_ON_ERROR};
    TraceReceiver receiver{router};
    EventSourceInfo info;
    AccessSource access;
};

void BM_TraceEventToOpalStream(benchmark::State& state) {
    // The bench plays the program's own host code.
    const opal::r0main::OpalProgramWork program(nullptr);
    TraceSetup setup;
    EventStream* stream = nullptr;
    loom::createTraceSourceStream(&setup.access, stream, setup.info, {"ADDR", "DATA", "NAME"});
    // Takes ownership of the new stream. Being declared after setup, it is destroyed first, while
    // the source, receiver and info it was given still exist.
    std::unique_ptr<EventStream> owned(stream);
    stream->setStreamProperties(&setup.source, &setup.info, setup.receiver.getInstId(), "ec_ACCESS", 3,
                                false);
    stream->enable();
    loom::setTraceEventTicks(&benchTicks);
    uint64_t data = 0;
    for (auto _ : state) {
        setup.access.fire(0x20001000, ++data, "write");
        setup.router.drainCurrentThread();
    }
    // The tick function was set without naming a stream or source, so it is taken back here rather
    // than left to apply after this benchmark.
    loom::setTraceEventTicks(nullptr);
    stream->disable();
}
BENCHMARK(BM_TraceEventToOpalStream);

// The consumer of the baseline: the fields read at their offsets in the
// record, the callback written by hand.
struct HandWrittenConsumer {
    // Must be set before the first event is fired, since send() uses it without a test.
    TraceSetup* setup = nullptr;
    OpalWordJsonWriter writer;
    uint64_t time = 0;

    // The callback is a plain function pointer with a context pointer; self is the consumer that
    // was registered and leads back to the object.
    static void consume(void* self, QTX::v1::EventClass*, const uint8_t* record) {
        static_cast<HandWrittenConsumer*>(self)->send(record);
    }

    void send(const uint8_t* record) {
        uint64_t addr = 0;
        uint64_t data = 0;
        uint16_t length = 0;
        // The values lie packed after the first 2 bytes: ADDR at 2, DATA at 2 + 8 = 10, the text's
        // length at 10 + 8 = 18 and its characters at 18 + 2 = 20. Offsets 2 and 10 are not
        // multiples of 8, so memcpy is used instead of reading through a uint64_t pointer.
        std::memcpy(&addr, record + 2, sizeof addr);
        std::memcpy(&data, record + 10, sizeof data);
        std::memcpy(&length, record + 18, sizeof length);
        const char* name = reinterpret_cast<const char*>(record + 20);
        const uint64_t target = setup->receiver.getInstId();
        writer.clear();
        OpalWordJsonRequestWriter request;
        request.writer = &writer;
        const uint64_t start[3] = {wordjson::kPlaceholder, 0, target};
        writer.append(start, 3);
        writer.writeKey(kTraceMethod);
        request.params = writer.beginObject();
        request.params.addU64(kTraceInstId, target);
        request.params.addU64(kTraceTime, ++time);
        writer.writeKey(kTraceFields);
        OpalWordJsonObjectWriter fields = writer.beginObject();
        fields.addU64(kTraceAddr, addr);
        fields.addU64(kTraceData, data);
        // Ends the text at the first null byte, or at length if there is none. For "write" that
        // gives 5 characters even if the stored length also counts a terminator.
        fields.addString(kTraceName, std::string_view(name, strnlen(name, length)));
        fields.close();
        request.params.countMember();
        request.params.addU64(kTraceEsId, 3);
        request.params.addU64(kTraceSInstId, setup->source.getInstId());
        writer.endRequestMessage(request);
        setup->source.sendInterface->opalHandleMessage(writer.data());
    }
};

void BM_Baseline_TraceEventToOpalStream(benchmark::State& state) {
    const opal::r0main::OpalProgramWork program(nullptr);
    TraceSetup setup;
    HandWrittenConsumer consumer;
    consumer.setup = &setup;
    QTX::v1::EventClass* eventClass = setup.access.getEventClass(7);
    eventClass->registerCallback(&HandWrittenConsumer::consume, &consumer);
    uint64_t data = 0;
    for (auto _ : state) {
        setup.access.fire(0x20001000, ++data, "write");
        setup.router.drainCurrentThread();
    }
    // Removal names the same function and object as the registration. The consumer is destroyed
    // before setup, so a callback left in place would point to a dead object.
    eventClass->unregisterCallback(&HandWrittenConsumer::consume, &consumer);
}
BENCHMARK(BM_Baseline_TraceEventToOpalStream);

}  // namespace
