#pragma once
// Fakes of the instance tests: a sink that keeps copies of the messages it is
// given, a connection whose message processing follows a script, and message
// words from JSON-RPC text.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"
#include "opal/instance/opal_request_sender.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_logger.h"
#include "tests/opal/instance/program_thread.h"

namespace opal_instance_test {

using Words = std::vector<uint64_t>;

// The words of one message, its length taken from its header.
inline Words copyMessage(const uint64_t* message) {
    return Words(message, message + opal::r0main::getWordJsonValueSize(message[0]));
}

// A message from its JSON-RPC text, e.g.
// "{jsonrpc:'2.0',id:7,method:'instance_ping',params:{instId:5}}".
inline Words messageWords(const std::string& jsonRpcText) {
    opal::r0main::OpalWordJsonWriter writer;
    opal::r0main::OpalJsonParser().parseInto(jsonRpcText, writer);
    return Words(writer.data(), writer.data() + writer.size());
}

// The response to request id with the rest of its JSON-RPC text, e.g.
// "result:5" or "error:{code:0xE100,message:'Unknown instance id'}".
inline Words responseWords(uint64_t id, const std::string& body) {
    char idText[24];
    std::snprintf(idText, sizeof idText, "0x%" PRIx64, id);
    return messageWords("{jsonrpc:'2.0',id:" + std::string(idText) + "," + body + "}");
}

class CapturingInterface : public opal::r0main::OpalInterface {
public:
    void opalHandleMessage(const uint64_t* message) override { messages.push_back(copyMessage(message)); }

    std::vector<Words> messages;
};

// Each processPendingMessages takes the next step of the script: it delivers
// the step's messages, answers the last message sent when answerLast is set,
// and returns the step's code. With the script used up it returns
// whenScriptEnds. Deliveries go to receiver, or else to the decoder of the
// channel registered last.
class ScriptedConnection : public opal::r0main::OpalConnectionInterface {
public:
    struct Step {
        opal::r0main::OpalErrorCode code = opal::r0main::E_ok;
        std::vector<Words> deliver;
        // The rest of a response's JSON-RPC text (see responseWords) for the
        // id of the last message sent; empty sends none.
        std::string answerLast;
    };

    uint64_t registerChannel(opal::r0main::OpalInterface* decoder) override {
        channels.push_back(decoder);
        return channels.size();
    }
    opal::r0main::OpalErrorCode unregisterChannel(uint64_t channelId) override {
        unregistered.push_back(channelId);
        return opal::r0main::E_ok;
    }
    opal::r0main::OpalErrorCode processPendingMessages(bool wait) override {
        waits.push_back(wait);
        if (script.empty()) return whenScriptEnds;
        const Step step = script.front();
        script.pop_front();
        for (const Words& message : step.deliver) target()->opalHandleMessage(message.data());
        if (!step.answerLast.empty()) {
            const Words answer = responseWords(sink.messages.back()[1], step.answerLast);
            target()->opalHandleMessage(answer.data());
        }
        return step.code;
    }
    opal::r0main::OpalInterface* getSendInterface() override { return sendInterface; }

    opal::r0main::OpalInterface* target() const { return receiver ? receiver : channels.back(); }

    CapturingInterface sink;
    // What getSendInterface hands out; null makes the connection sendless.
    opal::r0main::OpalInterface* sendInterface = &sink;
    opal::r0main::OpalInterface* receiver = nullptr;
    std::deque<Step> script;
    opal::r0main::OpalErrorCode whenScriptEnds = opal::r0main::E_ok;
    // Channel id n is channels[n - 1].
    std::vector<opal::r0main::OpalInterface*> channels;
    std::vector<uint64_t> unregistered;
    std::vector<bool> waits;
};

// A sender named "caller" with instId 5 on a scripted connection that
// delivers to the sender's pending set.
struct ConnectedSender {
    ConnectedSender() {
        sender.setConnection(&connection, connection.getSendInterface());
        connection.receiver = &sender.pendingRequests;
        sender.callerIdBase = uint64_t{5} << 32;
    }

    opal::r0main::OpalLogger logger{"caller"};
    ScriptedConnection connection;
    opal::r0main::OpalRequestSender sender{&logger};
};

// What the test printed since testing::internal::CaptureStdout().
inline std::string capturedStdout() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

inline std::string compactText(const Words& message) {
    return opal::r0main::wordJsonToJsonText(message.data(), opal::r0main::Compact);
}

// A script step answering the last request with the given result body.
inline ScriptedConnection::Step answer(const std::string& body) {
    ScriptedConnection::Step step;
    step.answerLast = body;
    return step;
}

}  // namespace opal_instance_test
