/*
 * Turns raw response words into an Answer and lets a simulated peer send requests through the
 * router. connect() has to come first: it attaches the channel and stores the instance id that
 * later request ids are built from. call() builds a request, lets exchange() run the router and
 * decodes the response, while post() hands the message over and leaves running the router to the
 * test.
 */
#include "tests/opal/breakpoint/breakpoint_test_support.h"

namespace opal_breakpoint_test {

Answer answerOf(const Words& response) {
    Answer answer;
    // Word 3 holds the error code and the payload starts at word 4: a value on success, otherwise
    // a message string with optional data after it.
    answer.code = static_cast<OpalErrorCode>(response.at(3));
    if (answer.code == E_ok) {
        answer.result = opal_services_test::valueWords(response.data() + 4);
        answer.text = wordJsonToJsonText(answer.result.data(), Compact);
        return answer;
    }
    OpalWordJsonReader reader(response.data() + 4, response.data() + response.size());
    std::string message;
    reader.readString(message);
    answer.text = std::string(getErrorCodeName(answer.code)) + ": " + message;
    if (!reader.atEnd()) answer.text += " " + wordJsonToJsonText(reader.getPosition(), Compact);
    return answer;
}

Words PeerProcess::exchange(const Words& message) {
    router_.receiveFromPeer(channelId, message.data());
    router_.processPendingMessages(false);
    std::lock_guard<std::mutex> lock(mutex_);
    // Exactly one response is expected. With none the result is empty, and answerOf() then throws
    // from at(3).
    EXPECT_EQ(sent_.size(), 1u);
    Words answer = sent_.empty() ? Words() : sent_.back();
    sent_.clear();
    return answer;
}

uint64_t PeerProcess::connect(const std::string& name) {
    // The empty deleter keeps the router's shared pointer from deleting this object, which the
    // test owns.
    channelId = router_.attachPeer(std::shared_ptr<rvx::OpalPeer>(this, [](rvx::OpalPeer*) {}));
    const Answer answer = answerOf(exchange(opal_instance_test::messageWords(
        "{jsonrpc:'2.0',id:1,method:'instanceRegistry_registerInstance',params:{instId:0,instName:'" + name +
        "'}}")));
    OpalWordJsonReader reader(answer.result.data(), answer.result.data() + answer.result.size());
    InstanceInfo info;
    readInstanceInfo(reader, info);
    instId = info.instId;
    return instId;
}

Answer PeerProcess::call(uint64_t target, const std::string& method, const std::string& params) {
    return answerOf(exchange(request(target, method, params)));
}

void PeerProcess::post(uint64_t target, const std::string& method, const std::string& params) {
    router_.receiveFromPeer(channelId, request(target, method, params).data());
}

Words PeerProcess::request(uint64_t target, const std::string& method, const std::string& params) {
    // The instance id fills the upper 32 bits and the counter the lower ones, so instance 3 with
    // counter 1 gives 0x300000001.
    const uint64_t requestId = instId << 32 | nextId_++;
    return opal_instance_test::messageWords("{jsonrpc:'2.0',id:" + std::to_string(requestId) + ",method:'" +
                                            method + "',params:{instId:" + std::to_string(target) +
                                            (params.empty() ? "" : "," + params) + "}}");
}

}  // namespace opal_breakpoint_test
