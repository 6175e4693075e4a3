// "memory_read" and "memory_write" of cpu0 over the debug server's TCP
// socket, one request at a time, against memcpy of as many bytes. Each
// reports the program's page faults and CPU time per operation, which say
// more than the time on a loaded machine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/rvx/opal_socket_client.h"
#include "bench/rvx/program_usage.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson.h"
#include "opal/msg/opal_outgoing_request.h"

using namespace opal::r0main;
using zrkbench::ProgramUsage;
using zrkbench::reportUsage;
using zrkbench::usageOf;

namespace {

constexpr OpalPreEncodedKey kReadMethod("memory_read");
constexpr OpalPreEncodedKey kWriteMethod("memory_write");
constexpr OpalPreEncodedKey kSpaceId("spaceId");
constexpr OpalPreEncodedKey kAddress("address");
constexpr OpalPreEncodedKey kByteWidth("byteWidth");
constexpr OpalPreEncodedKey kCount("count");
constexpr OpalPreEncodedKey kData("data");

constexpr char kCpu0[] = "component.ZRK_TQB2_Tessel_Z44_UVO.cpu0";
constexpr uint64_t kSecureSpace = 0;
// 16 MiB of memory behind cpu0's secure view (PSRAM), read and written.
constexpr uint64_t kMemoryBase = 0x60000000;
constexpr uint64_t kByteWidthUsed = 4;
constexpr int kMaxWarmUpRequests = 16;
constexpr int kQuietWarmUpRequests = 3;
// How long no byte of an answer has come when the program is taken to have
// stopped sending it.
constexpr std::chrono::milliseconds kSendingStopped{20};

// A request of cpu0's secure view for bytes at the base: a read, or a write
// of words that count up.
void buildAccess(OpalOutgoingRequest& request, uint64_t cpu0, bool write, size_t bytes) {
    request.beginRequest(write ? kWriteMethod : kReadMethod, cpu0);
    OpalWordJsonObjectWriter& params = request.getParams();
    params.addU64(kSpaceId, kSecureSpace);
    params.addU64(kAddress, kMemoryBase);
    params.addU64(kByteWidth, kByteWidthUsed);
    params.addU64(kCount, bytes / kByteWidthUsed);
    if (!write) return;
    OpalWordJsonWriter& writer = *params.getWriter();
    writer.writeKey(kData);
    writer.append(wordjson::kU64ArrayHeader + bytes / 8);
    for (uint64_t word = 0; word < bytes / 8; ++word) writer.append(word);
    params.countMember();
}

// Argument: the bytes read or written; the request is sent again each
// iteration and its answer taken before the next.
void accessMemory(benchmark::State& state, bool write) {
    try {
        zrkbench::OpalProgram& program = zrkbench::startedProgram();
        zrkbench::SocketClient& client = zrkbench::keptClient(write ? "bench.writer" : "bench.reader");
        const uint64_t cpu0 = client.findInstance(kCpu0);
        if (cpu0 == 0) {
            state.SkipWithError("the platform registers no cpu0 instance");
            return;
        }
        const size_t bytes = static_cast<size_t>(state.range(0));
        OpalOutgoingRequest request;
        buildAccess(request, cpu0, write, bytes);
        client.sendRequest(request);
        client.receiveResult();
        // As a debugger that keeps asking: the blocks the program keeps for
        // it grow to what the request needs over a few requests. How much of
        // an answer waits in the program depends on how fast it is read: a
        // later request whose answer waits more than any before maps fresh
        // output blocks. Each of these answers is read only once the program
        // has stopped sending it, so that as much of it waits as can; the
        // measure starts once a few requests in a row fault no page in, so
        // that a short run counts what a long one does.
        for (int warmUp = 0, quiet = 0; warmUp < kMaxWarmUpRequests && quiet < kQuietWarmUpRequests;
             ++warmUp) {
            const ProgramUsage previous = usageOf(program.pid());
            client.resend(request.messageBuffer.data(), request.messageBuffer.size());
            client.awaitStill(kSendingStopped);
            client.receiveResult();
            quiet = usageOf(program.pid()).pageFaults == previous.pageFaults ? quiet + 1 : 0;
        }
        const ProgramUsage before = usageOf(program.pid());
        for (auto _ : state) {
            client.resend(request.messageBuffer.data(), request.messageBuffer.size());
            client.receiveResult();
        }
        reportUsage(state, program.pid(), before);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    } catch (const std::exception& failure) {
        state.SkipWithError(failure.what());
    }
}

void applySizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("bytes")->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20);
}

void BM_OpalMemoryRead(benchmark::State& state) {
    accessMemory(state, false);
}
// Real time: the client mostly waits for the program's answers.
BENCHMARK(BM_OpalMemoryRead)->Apply(applySizes)->UseRealTime();

void BM_OpalMemoryWrite(benchmark::State& state) {
    accessMemory(state, true);
}
BENCHMARK(BM_OpalMemoryWrite)->Apply(applySizes)->UseRealTime();

// The bytes copied once from one buffer to another.
void copyBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<char> from(bytes, 'm'), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Baseline_OpalMemoryRead(benchmark::State& state) {
    copyBytes(state);
}
BENCHMARK(BM_Baseline_OpalMemoryRead)->Apply(applySizes)->UseRealTime();

void BM_Baseline_OpalMemoryWrite(benchmark::State& state) {
    copyBytes(state);
}
BENCHMARK(BM_Baseline_OpalMemoryWrite)->Apply(applySizes)->UseRealTime();

}  // namespace
