// "instance_ping" from one instance to another through the in-process router
// on one thread (the answer delivered while the caller waits), against
// encoding and decoding the same request and response without routing; and
// "instance_ping" over the debug server's TCP socket from a client that keeps
// 16 requests in flight, and from one that waits for each answer before it
// asks again, each against the same client talking to a loopback echo; the
// program's CPU time and page faults per request as counters.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"
#include "bench/rvx/opal_socket_client.h"
#include "bench/rvx/opal_socket_peer.h"
#include "bench/rvx/program_usage.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/msg/opal_request_origin.h"
#include "bench/simulation/opal_router.h"

using namespace opal::r0main;

namespace {

using zrkbench::buildPing;
using zrkbench::kPayload;
using zrkbench::SocketClient;

constexpr uint64_t kTarget = 3;

void BM_OpalLocalPing(benchmark::State& state) {
    // The bench plays the program's own host code.
    const opal::r0main::OpalProgramWork program(nullptr);
    bench::OpalRouterWithEvents router;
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

// ---------------------------------------------------------------- sockets

constexpr int kInFlight = 16;

// Keeps kInFlight pings to the target in flight; each iteration takes one
// answer and sends the next request.
void pingWithRequestsInFlight(benchmark::State& state, SocketClient& client, uint64_t target) {
    uint64_t sent = 0, received = 0;
    for (; sent < kInFlight; ++sent) client.sendPing(target, sent);
    for (auto _ : state) {
        if (client.receivePayload() != received++) state.SkipWithError("answers out of order");
        client.sendPing(target, sent++);
    }
    while (received < sent) {
        client.receivePayload();
        ++received;
    }
    state.SetItemsProcessed(state.iterations());
}

// Sends one ping at a time and waits for its answer.
void pingOneAtATime(benchmark::State& state, SocketClient& client, uint64_t target) {
    uint64_t payload = 0;
    for (auto _ : state) {
        client.sendPing(target, payload);
        if (client.receivePayload() != payload++) state.SkipWithError("a wrong answer");
    }
    state.SetItemsProcessed(state.iterations());
}

using Pinger = void (*)(benchmark::State&, SocketClient&, uint64_t);

// Pings the program's instance, as the arguments say: the target (0:
// instance 0, 1: the first component instance) and whether the simulation
// runs meanwhile.
void pingProgram(benchmark::State& state, Pinger ping) {
    try {
        SocketClient& client = zrkbench::keptClient("bench.client");
        client.call(1, state.range(1) ? "simulationTime_run" : "simulationTime_stop");
        const uint64_t target = state.range(0) ? client.findInstance("component.") : 0;
        if (state.range(0) && target == 0) {
            state.SkipWithError("the platform registers no component instance");
            return;
        }
        zrkbench::OpalProgram& program = zrkbench::startedProgram();
        const zrkbench::ProgramUsage before = zrkbench::usageOf(program.pid());
        ping(state, client, target);
        zrkbench::reportUsage(state, program.pid(), before);
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

void BM_OpalPing(benchmark::State& state) {
    pingProgram(state, pingWithRequestsInFlight);
}
// Real time: the client mostly waits for the program's answers.
BENCHMARK(BM_OpalPing)
    ->ArgNames({"component", "running"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseRealTime();

void BM_Baseline_OpalPing(benchmark::State& state) {
    zrkbench::LoopbackEcho echo;
    SocketClient client(echo.port());
    pingWithRequestsInFlight(state, client, 0);
}
BENCHMARK(BM_Baseline_OpalPing)->UseRealTime();

// Each request pays for its whole round trip, the server loop's work
// included, with nothing in flight to hide it.
void BM_OpalPingOneAtATime(benchmark::State& state) {
    pingProgram(state, pingOneAtATime);
}
BENCHMARK(BM_OpalPingOneAtATime)
    ->ArgNames({"component", "running"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->UseRealTime();

void BM_Baseline_OpalPingOneAtATime(benchmark::State& state) {
    zrkbench::LoopbackEcho echo;
    SocketClient client(echo.port());
    pingOneAtATime(state, client, 0);
}
BENCHMARK(BM_Baseline_OpalPingOneAtATime)->UseRealTime();

}  // namespace
