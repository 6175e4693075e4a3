#pragma once
// Another process on the router's debug-server side: the messages sent to it
// are kept, and its calls reach the router as a connection's would.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/records/opal_instance_info.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/opal/instance/opal_test_fakes.h"
#include "tests/opal/services/addon_test_support.h"

namespace opal_services_test {

// The answer that a response's words carry, as AddonFixture::call gives it.
inline Answer answerOf(const Words& response) {
    Answer answer;
    answer.code = static_cast<OpalErrorCode>(response.at(3));
    if (answer.code == E_ok) {
        answer.result = valueWords(response.data() + 4);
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

class PeerProcess : public rvx::OpalPeer {
public:
    explicit PeerProcess(rvx::OpalRouter& router) : router_(router) {}
    // Disconnects: the router removes the peer's instances.
    ~PeerProcess() override {
        if (channelId) router_.detachPeer(channelId);
    }
    void send(const uint64_t* message) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(opal_instance_test::copyMessage(message));
    }
    void hold(size_t) override {}
    void release(size_t) override {}

    // Attaches to the router and registers one instance; its instId.
    uint64_t connect(const std::string& name) {
        channelId = router_.attachPeer(std::shared_ptr<rvx::OpalPeer>(this, [](rvx::OpalPeer*) {}));
        const Answer answer = answerOf(exchange(opal_instance_test::messageWords(
            "{jsonrpc:'2.0',id:1,method:'instanceRegistry_registerInstance',params:{instId:0,instName:'" +
            name + "'}}")));
        OpalWordJsonReader reader(answer.result.data(), answer.result.data() + answer.result.size());
        InstanceInfo info;
        readInstanceInfo(reader, info);
        instId = info.instId;
        return instId;
    }
    // method of target from the instance, delivered at once; its answer.
    Answer call(uint64_t target, const std::string& method, const std::string& params) {
        return answerOf(exchange(request(target, method, params)));
    }
    // The same request queued behind those before it, not yet delivered.
    void post(uint64_t target, const std::string& method, const std::string& params) {
        router_.receiveFromPeer(channelId, request(target, method, params).data());
    }
    // Its instance's own unregistration, queued behind what it posted.
    void postLeaving() {
        post(0, "instanceRegistry_unregisterInstance", "aInstId:" + std::to_string(instId));
    }

    uint64_t channelId = 0;
    uint64_t instId = 0;

private:
    Words exchange(const Words& message) {
        router_.receiveFromPeer(channelId, message.data());
        router_.processPendingMessages(false);
        std::lock_guard<std::mutex> lock(mutex_);
        EXPECT_EQ(sent_.size(), 1u);
        Words answer = sent_.empty() ? Words() : sent_.back();
        sent_.clear();
        return answer;
    }
    Words request(uint64_t target, const std::string& method, const std::string& params) {
        const uint64_t requestId = instId << 32 | nextId_++;
        return opal_instance_test::messageWords(
            "{jsonrpc:'2.0',id:" + std::to_string(requestId) + ",method:'" + method +
            "',params:{instId:" + std::to_string(target) + (params.empty() ? "" : "," + params) + "}}");
    }

    rvx::OpalRouter& router_;
    std::mutex mutex_;
    std::vector<Words> sent_;
    uint64_t nextId_ = 1;
};

}  // namespace opal_services_test
