// "instance_ping" from one instance to another through the in-process router
// on one thread (the answer delivered while the caller waits), against
// encoding and decoding the same request and response without routing.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"
#include "rvx/opal/rvx_opal_router.h"

using namespace opal::r0main;

namespace {

constexpr OpalPreEncodedKey kPingMethod("instance_ping");
constexpr OpalPreEncodedKey kPayload("payload");
constexpr uint64_t kTarget = 3;

void buildPing(OpalOutgoingRequest& request, uint64_t target, uint64_t payload) {
    request.beginRequest(kPingMethod, target);
    request.getParams().addU64(kPayload, payload);
}

void BM_OpalLocalPing(benchmark::State& state) {
    rvx::OpalRouter router;
    OpalInstance caller(&router, "bench.caller", OpalInstance::FLAG_THROW_ON_ERROR);
    OpalInstance target(&router, "bench.target", OpalInstance::FLAG_THROW_ON_ERROR);
    uint64_t payload = 0, sum = 0;
    for (auto _ : state) {
        OpalOutgoingRequest request;
        buildPing(request, target.getInstId(), ++payload);
        caller.throwingCaller.sendRequest(request);
        uint64_t echoed = 0;
        request.result.readU64(echoed);
        sum += echoed;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_OpalLocalPing);

// Keeps the handler's response where the sender would read it.
class ResponseHolder : public OpalInterface {
public:
    void opalHandleMessage(const uint64_t* message) override { response = message; }
    const uint64_t* response = nullptr;
};

void BM_Baseline_OpalLocalPing(benchmark::State& state) {
    ResponseHolder holder;
    uint64_t payload = 0, sum = 0;
    for (auto _ : state) {
        OpalOutgoingRequest request;
        buildPing(request, kTarget, ++payload);
        request.requestId = uint64_t{2} << 32 | payload;
        request.messageBuffer[1] = request.requestId;
        request.requestWriter.notification = false;
        request.finishMessage();

        OpalReceivedRequest received(request.messageBuffer.data());
        OpalWordJsonObjectReader& params = received.getParams();
        OpalWordJsonWriter& response = received.beginResponse();
        params.findMember(kPayload);
        const OpalWordJsonReader echoedValue = params.getReader().readRawValue();
        response.append(echoedValue.getPosition(), echoedValue.remaining());
        received.finishResponse(holder);

        const uint64_t* words = holder.response;
        OpalWordJsonReader reader(words, words + getWordJsonValueSize(words[0]));
        const OpalWordJsonResponseReader answer = reader.beginResponse();
        benchmark::DoNotOptimize(words[3]);
        reader.setPosition(words + 4);
        OpalWordJsonReader result = reader.readRawValue();
        uint64_t echoed = 0;
        result.readU64(echoed);
        sum += echoed;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Baseline_OpalLocalPing);

}  // namespace
