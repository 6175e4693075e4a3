// WordJSON encode and decode of one message shaped like an event callback:
// a request for "ec_i5INST" with the params instId, esId, fields (eight
// members), time and sInstId, every key pre-encoded. Decoding finds each
// param by key and reads every field, name and value, in order. Each is
// measured beside a memcpy of the same number of bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

using namespace opal::r0main;

namespace {

// One encoder supplies all four benchmarks: the encode loop runs it on a reused writer, and the
// decode loop and both memcpy baselines work on a message it built once with time 1000. Encoder
// and decoder share the keys below, so both sides agree on names. The baselines copy exactly as
// many words as that message has, into a target sized before timing starts.
constexpr OpalPreEncodedKey kMethod("ec_i5INST");
constexpr OpalPreEncodedKey kInstId("instId");
constexpr OpalPreEncodedKey kEsId("esId");
constexpr OpalPreEncodedKey kFields("fields");
constexpr OpalPreEncodedKey kTime("time");
constexpr OpalPreEncodedKey kSInstId("sInstId");
// The index is the field's place in the message. Decoding reads the fields in sequence, so entry
// 7, ACCESS, comes back as fields[7], which the decode benchmark checks.
constexpr OpalPreEncodedKey kFieldKeys[8] = {
    OpalPreEncodedKey("ADDR"),  OpalPreEncodedKey("DATA"),     OpalPreEncodedKey("SIZE"),
    OpalPreEncodedKey("ATTR"),  OpalPreEncodedKey("MASTERID"), OpalPreEncodedKey("COUNT"),
    OpalPreEncodedKey("STAMP"), OpalPreEncodedKey("ACCESS"),
};

void encodeEventCallback(OpalWordJsonWriter& writer, uint64_t time) {
    writer.clear();
    OpalWordJsonRequestWriter request;
    request.writer = &writer;
    // Taken before the three start words are appended, so that it is the index of the placeholder;
    // after clear() that is the start of the message.
    request.headerIndex = writer.size();
    const uint64_t start[3] = {wordjson::kPlaceholder, 0, 5};
    writer.append(start, 3);
    writer.writeKey(kMethod);
    request.params = writer.beginObject();
    request.params.addU64(kInstId, 5);
    request.params.addU64(kEsId, 3);
    writer.writeKey(kFields);
    OpalWordJsonObjectWriter fields = writer.beginObject();
    fields.addU64(kFieldKeys[0], 0x20001000);
    fields.addU64(kFieldKeys[1], 0xDEADBEEFCAFEF00DULL);
    fields.addU64(kFieldKeys[2], 4);
    fields.addU64(kFieldKeys[3], 0x13);
    fields.addU64(kFieldKeys[4], 2);
    fields.addU64(kFieldKeys[5], time);
    fields.addU64(kFieldKeys[6], time * 3);
    fields.addString(kFieldKeys[7], "write");
    fields.close();
    // Counts the nested fields object, which was opened on the writer and not added through
    // params.
    request.params.countMember();
    request.params.addU64(kTime, time);
    request.params.addU64(kSInstId, 9);
    request.notification = false;
    writer.endRequestMessage(request);
}

// One object serves all iterations, so whatever a decode does not reach keeps its value from the
// one before.
struct Decoded {
    uint64_t instId = 0, esId = 0, time = 0, sInstId = 0;
    std::string names[8];
    OpalValue fields[8];
};

// The four numbers are fetched by key, so their order in the message does not matter: time and
// sInstId are read before fields although they were written after it. If fields is missing, the
// function returns with the numbers filled in and the names and values untouched.
void decodeEventCallback(const uint64_t* begin, const uint64_t* end, Decoded& out) {
    OpalWordJsonReader reader(begin, end);
    OpalWordJsonRequestReader request = reader.beginRequest();
    OpalWordJsonObjectReader& params = request.getParams();
    params.getMandatoryU64(kInstId, out.instId);
    params.getMandatoryU64(kEsId, out.esId);
    params.getMandatoryU64(kTime, out.time);
    params.getMandatoryU64(kSInstId, out.sInstId);
    if (!params.findMember(kFields)) return;
    // Opened on the reader itself, because findMember() has moved it to the value of fields.
    OpalWordJsonObjectReader fields = reader.beginObject();
    // Stops at the end of the object or after 8 entries, the size of the output arrays, whichever
    // comes first. Name and value have to be read in turn, since each read moves the reader on to
    // the next item.
    for (int i = 0; i < 8 && reader.getPosition() != fields.getEnd(); ++i) {
        reader.readString(out.names[i], true);
        reader.readValue(out.fields[i]);
    }
}

std::vector<uint64_t> sampleMessage() {
    OpalWordJsonWriter writer;
    encodeEventCallback(writer, 1000);
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

void BM_WordJsonEncode(benchmark::State& state) {
    OpalWordJsonWriter writer;
    // Grows the writer before timing. The address kept next is compared after the loop, and a
    // changed one means that the storage was replaced on the way.
    encodeEventCallback(writer, 0);
    const uint64_t* words = writer.data();
    uint64_t time = 1000;
    for (auto _ : state) {
        encodeEventCallback(writer, time++);
        benchmark::DoNotOptimize(writer.data());
        benchmark::ClobberMemory();
    }
    // Once grown, the reused writer keeps its words: no allocation per message.
    if (writer.data() != words) state.SkipWithError("the writer allocated again");
    state.counters["words"] = static_cast<double>(writer.size());
}
BENCHMARK(BM_WordJsonEncode);

void BM_Baseline_WordJsonEncode(benchmark::State& state) {
    const std::vector<uint64_t> message = sampleMessage();
    std::vector<uint64_t> target(message.size());
    for (auto _ : state) {
        std::memcpy(target.data(), message.data(), message.size() * sizeof(uint64_t));
        // Together with the clobber this makes the copied words count as used, so the compiler
        // cannot drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_WordJsonEncode);

void BM_WordJsonDecode(benchmark::State& state) {
    const std::vector<uint64_t> message = sampleMessage();
    Decoded decoded;
    for (auto _ : state) {
        decodeEventCallback(message.data(), message.data() + message.size(), decoded);
        benchmark::DoNotOptimize(decoded);
        benchmark::ClobberMemory();
    }
    // Checks one number found by key and the last field read in sequence: time must be the 1000
    // that sampleMessage() encoded, and entry 7 must be "write".
    if (decoded.time != 1000 || decoded.fields[7].getAsString() != "write")
        state.SkipWithError("decoded wrongly");
}
BENCHMARK(BM_WordJsonDecode);

void BM_Baseline_WordJsonDecode(benchmark::State& state) {
    const std::vector<uint64_t> message = sampleMessage();
    std::vector<uint64_t> target(message.size());
    for (auto _ : state) {
        std::memcpy(target.data(), message.data(), message.size() * sizeof(uint64_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_WordJsonDecode);

}  // namespace
