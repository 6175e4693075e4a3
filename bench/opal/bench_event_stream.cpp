// One event of a source with three fields (two numbers, one short string)
// sent by an enabled OpalEventStream as a notification to an in-process
// receiver whose "ec_" function does nothing, beside the same callback
// written by hand into a reused buffer and sent through the same router.

#include <benchmark/benchmark.h>

#include <string>

#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/events/opal_event_stream_set.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "opal/msg/opal_request_origin.h"
#include "bench/simulation/opal_router.h"

using namespace opal::r0main;

namespace {

// Both benchmarks time the same round trip: one notification is sent through the router to a
// receiver in the same process, then the router is drained on the calling thread before the next
// event. The first drives an enabled stream through its set, in the order begin, fields, end. The
// second lays the message out in a writer and hands its words to the source's send interface.
// Receiver id, esId 3, field names and values agree in both loops, so a change to one message has
// to be made in the other or the two times stop being comparable.
constexpr OpalPreEncodedKey kMethod("ec_INST");
constexpr OpalPreEncodedKey kInstId("instId");
constexpr OpalPreEncodedKey kTime("time");
constexpr OpalPreEncodedKey kFields("fields");
constexpr OpalPreEncodedKey kEsId("esId");
constexpr OpalPreEncodedKey kSInstId("sInstId");
constexpr OpalPreEncodedKey kAddr("ADDR");
constexpr OpalPreEncodedKey kData("DATA");
constexpr OpalPreEncodedKey kName("NAME");

constexpr const char* kCallbackInfo =
    R"({"description":"Takes an event.","args":{},"errors":[],"retval":{"type":"Null"}})";

class Receiver : public OpalInstance {
public:
    explicit Receiver(rvx::OpalRouter& router)
        : OpalInstance(&router, "bench.receiver", FLAG_THROW_ON_ERROR) {
        // The name registered here is also the one in kMethod and in the setStreamProperties call;
        // the three have to change together.
        functionDecoder.registerFunction(this, "ec_INST", &Receiver::ec_INST, kCallbackInfo, "Bench");
    }

private:
    void ec_INST(OpalReceivedRequest&) {}
};

// Members are destroyed in reverse order, so the receiver and the source, which were given the
// router's address, go before the router does.
struct Setup {
    bench::OpalRouterWithEvents router;
    OpalInstance source{&router, "bench.source", OpalInstance::FLAG_THROW_ON_ERROR};
    Receiver receiver{router};
    EventSourceInfo info;
};

void BM_EventStreamEmit(benchmark::State& state) {
    // The bench plays the program's own host code.
    const opal::r0main::OpalProgramWork program(nullptr);
    Setup setup;
    EventStreamSet set;
    OpalEventStream stream(&set);
    stream.setStreamProperties(&setup.source, &setup.info, setup.receiver.getInstId(), "ec_INST", 3, false);
    stream.enable();
    uint64_t time = 0;
    for (auto _ : state) {
        // Counting up first gives the first event time 1 and DATA 1, as in the baseline.
        set.emitEventBegin(++time);
        set.writeFields([&](EventStream& s) {
            s.writeFieldU64("ADDR", 0x20001000);
            s.writeFieldU64("DATA", time);
            s.writeFieldString("NAME", "write");
        });
        set.emitEventEnd();
        setup.router.drainCurrentThread();
    }
    stream.disable();
}
BENCHMARK(BM_EventStreamEmit);

void BM_Baseline_EventStreamEmit(benchmark::State& state) {
    const opal::r0main::OpalProgramWork program(nullptr);
    Setup setup;
    const uint64_t target = setup.receiver.getInstId();
    OpalWordJsonWriter writer;
    uint64_t time = 0;
    for (auto _ : state) {
        ++time;
        writer.clear();
        OpalWordJsonRequestWriter request;
        request.writer = &writer;
        const uint64_t start[3] = {wordjson::kPlaceholder, 0, target};
        writer.append(start, 3);
        writer.writeKey(kMethod);
        request.params = writer.beginObject();
        request.params.addU64(kInstId, target);
        request.params.addU64(kTime, time);
        // The nested object is opened on the writer, not through params, so params does not know
        // of it; countMember() after the close adds it as one member.
        writer.writeKey(kFields);
        OpalWordJsonObjectWriter fields = writer.beginObject();
        fields.addU64(kAddr, 0x20001000);
        fields.addU64(kData, time);
        fields.addString(kName, "write");
        fields.close();
        request.params.countMember();
        request.params.addU64(kEsId, 3);
        request.params.addU64(kSInstId, setup.source.getInstId());
        writer.endRequestMessage(request);
        // The words still belong to the writer, and the drain comes before the next clear() reuses
        // them.
        setup.source.sendInterface->opalHandleMessage(writer.data());
        setup.router.drainCurrentThread();
    }
}
BENCHMARK(BM_Baseline_EventStreamEmit);

}  // namespace
