/*
 * Builds Opal requests as WordJSON words, sends them over a client's own socket and reads the
 * answers in place from that socket's receive buffer. Registering supplies the instId that fills
 * the upper half of later request ids. Answers are taken in the order they arrive, not matched to
 * ids, so a caller takes one for each request it sent and finishes with a result before the next
 * receive.
 */
#include "bench/rvx/opal_socket_client.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"

namespace zrkbench {

using namespace opal::r0main;

namespace {

constexpr OpalPreEncodedKey kInstNameKey("instName");
constexpr OpalPreEncodedKey kChannelIdKey("channelId");
constexpr OpalPreEncodedKey kUniquifyKey("uniquify");
constexpr OpalPreEncodedKey kPrefixKey("prefix");
constexpr OpalPreEncodedKey kInstIdKey("instId");

}  // namespace

OpalProgram& startedProgram() {
    // Runs on the first call only; if starting the program throws, the static stays unset and the
    // next call tries again.
    static const std::unique_ptr<OpalProgram> started = [] {
        const char* path = std::getenv("ZRK_PROGRAM");
        return std::make_unique<OpalProgram>(path ? path : ZRK_PROGRAM_PATH,
                                             std::vector<std::string>{"--debug-start-stopped"});
    }();
    return *started;
}

SocketClient& keptClient(const std::string& name) {
    static std::map<std::string, std::unique_ptr<SocketClient>> clients;
    std::unique_ptr<SocketClient>& client = clients[name];
    // The map entry is filled only after registering has succeeded, so a throw leaves it null and
    // the next call connects afresh.
    if (!client) {
        auto connected = std::make_unique<SocketClient>(startedProgram().port());
        connected->registerAs(name);
        client = std::move(connected);
    }
    return *client;
}

void buildPing(OpalOutgoingRequest& request, uint64_t target, uint64_t payload) {
    request.beginRequest(kPingMethod, target);
    request.getParams().addU64(kPayload, payload);
}

void SocketClient::sendRequest(OpalOutgoingRequest& request) {
    request.requestWriter.notification = false;
    request.finishMessage();
    resend(request.messageBuffer.data(), request.messageBuffer.size());
}

void SocketClient::resend(uint64_t* words, size_t count) {
    // The second word is the request id, instId above and sequence number in the lower 32 bits: a
    // third request under instId 5 gets 0x500000003.
    words[1] = callerBase_ | ++sequence_;
    socket_.send(words, count);
}

void SocketClient::sendPing(uint64_t target, uint64_t payload) {
    OpalOutgoingRequest request;
    buildPing(request, target, payload);
    sendRequest(request);
}

OpalWordJsonReader SocketClient::receiveResult() {
    const uint64_t* words = socket_.receive();
    OpalWordJsonReader reader(words, words + (words[0] & wordjson::kLow48));
    const OpalWordJsonResponseReader response = reader.beginResponse();
    if (words[3] != 0) throw std::runtime_error("error response to a benchmark request");
    return OpalWordJsonReader(words + 4, response.getEnd());
}

uint64_t SocketClient::receivePayload() {
    const uint64_t* words = socket_.receive();
    OpalWordJsonReader reader(words, words + (words[0] & wordjson::kLow48));
    uint64_t payload = 0;
    // A response holds the payload as its result at word 4, while the echo returns the request
    // itself, with the payload still among its params.
    if (wordjson::topByte(words[0]) == wordjson::topByte(wordjson::kResponseHeader)) {
        const OpalWordJsonResponseReader response = reader.beginResponse();
        reader.setPosition(words + 4);
        reader.readU64(payload);
    } else {
        OpalWordJsonRequestReader request = reader.beginRequest();
        request.getParams().getMandatoryU64(kPayload, payload);
    }
    return payload;
}

void SocketClient::registerAs(const std::string& name) {
    OpalOutgoingRequest request;
    request.beginRequest("instanceRegistry_registerInstance", 0);
    request.getParams().addString(kInstNameKey, name);
    request.getParams().addU64(kChannelIdKey, 0);
    request.getParams().addBool(kUniquifyKey, true);
    sendRequest(request);
    OpalWordJsonReader result = receiveResult();
    uint64_t instId = 0;
    result.beginObject().getMandatoryU64(kInstIdKey, instId);
    // callerBase_ is 0 until here, so the registering request itself goes out with an empty upper
    // half.
    callerBase_ = instId << 32;
}

OpalWordJsonReader SocketClient::call(uint64_t target, const std::string& method) {
    OpalOutgoingRequest request;
    request.beginRequest(method, target);
    sendRequest(request);
    return receiveResult();
}

uint64_t SocketClient::findInstance(const std::string& prefix) {
    OpalOutgoingRequest request;
    request.beginRequest("instanceRegistry_getList", 0);
    request.getParams().addString(kPrefixKey, prefix);
    sendRequest(request);
    OpalWordJsonReader list = receiveResult();
    OpalWordJsonArrayReader instances = list.beginArray();
    uint64_t instId = 0;
    // An empty list leaves 0; otherwise the reader now stands at the first element, and the rest
    // stay unread.
    if (instances.getCount() != 0) list.beginObject().getMandatoryU64(kInstIdKey, instId);
    return instId;
}

}  // namespace zrkbench
