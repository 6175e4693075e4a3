#pragma once
// A target with the event and semihosting add-ons, clients that subscribe to
// the semihosting sources, and the requests a debugger sends them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "opal/control/opal_instance_semihosting.h"
#include "opal/events/opal_instance_event.h"
#include "tests/opal/control/control_test_support.h"
#include "tests/opal/events/event_test_support.h"
#include "tests/support/child_process.h"

namespace opal_control_test {

using opal_events_test::Receiver;

// The sources' evSrcIds at a target whose event add-on holds nothing else.
enum SemihostingSourceId : uint64_t {
    kInputRequestId,
    kInputUnblockedId,
    kOutputId,
    kCallId,
    kCallExtensionId
};

struct SemihostingFixture : AddonFixture {
    SemihostingFixture() {
        for (const char* source : {"ec_OPAL_SEMIHOSTING_INPUT_REQUEST", "ec_OPAL_SEMIHOSTING_INPUT_UNBLOCKED",
                                   "ec_OPAL_SEMIHOSTING_OUTPUT", "ec_OPAL_SEMIHOSTING_CALL",
                                   "ec_OPAL_SEMIHOSTING_CALL_EXTENSION"}) {
            first.watch(source);
            second.watch(source);
        }
    }

    // A stream of the source to receiver, created by receiver (further
    // params as relaxed JSON members); its esId, all ones on failure.
    uint64_t open(Receiver& receiver, uint64_t evSrcId, const std::string& params = "") {
        const Answer answer =
            call("eventStream_create", "{evSrcId:" + std::to_string(evSrcId) +
                                           ",ecInstId:" + std::to_string(receiver.getInstId()) +
                                           (params.empty() ? "" : "," + params) + "}");
        EXPECT_EQ(answer.code, E_ok) << answer.text;
        return answer.code == E_ok ? std::stoull(answer.text) : ~uint64_t{0};
    }
    Answer destroy(uint64_t esId) {
        return call("eventStream_destroy", "{esId:" + std::to_string(esId) + "}");
    }

    // "semihosting_provideInputData" from the client with the bytes as a
    // ByteArray; size is sent when not all ones.
    Answer provide(uint64_t fDes, const std::string& bytes, uint64_t size = ~uint64_t{0}) {
        OpalOutgoingRequest request;
        request.beginRequest("semihosting_provideInputData", target.getInstId());
        OpalWordJsonObjectWriter& params = request.getParams();
        params.addU64(controlKey("fDes"), fDes);
        params.getWriter()->writeString("data");
        params.getWriter()->writeValue(
            OpalValue::fromByteArray(std::vector<uint8_t>(bytes.begin(), bytes.end())));
        params.countMember();
        if (size != ~uint64_t{0}) params.addU64(controlKey("size"), size);
        return answerOf(client, request);
    }
    // An answer to an offered call, from caller.
    Answer answerCall(OpalInstance& caller, const std::string& method, const std::string& retval = "") {
        OpalOutgoingRequest request;
        request.beginRequest(method, target.getInstId());
        if (!retval.empty()) request.getParams().addU64(controlKey("retval"), std::stoull(retval));
        return answerOf(caller, request);
    }

    // The callbacks receiver got so far, then forgotten.
    static std::vector<std::string> taken(Receiver& receiver) {
        std::vector<std::string> texts;
        texts.swap(receiver.received);
        return texts;
    }
    std::string text(const std::vector<uint8_t>& bytes) const {
        return std::string(bytes.begin(), bytes.end());
    }

    OpalInstanceEvent events{&target};
    OpalInstanceSemihosting addon{&target, &events};
    Receiver first{services.router, "test.first"};
    Receiver second{services.router, "test.second"};

private:
    static OpalPreEncodedKey controlKey(const char* name) { return OpalPreEncodedKey(name); }
    static Answer answerOf(OpalInstance& caller, OpalOutgoingRequest& request) {
        Answer answer;
        if (caller.reportingCaller.sendRequest(request)) {
            answer.text = wordJsonToJsonText(request.result.getPosition(), Compact);
            return answer;
        }
        answer.code = request.errorCode;
        answer.text = std::string(getErrorCodeName(request.errorCode)) + ": " + request.errorMessage;
        return answer;
    }
};

// The params of a semihosting event callback as the receiver keeps them.
inline std::string eventParams(uint64_t receiver, uint64_t esId, uint64_t target, const std::string& fields,
                               bool syncEc = false) {
    return "\"params\":{\"instId\":" + std::to_string(receiver) + (syncEc ? ",\"syncEc\":true" : "") +
           ",\"time\":0,\"fields\":{" + fields + "},\"esId\":" + std::to_string(esId) +
           ",\"sInstId\":" + std::to_string(target) + "}}";
}

using zrk_test::inChildProcess;

}  // namespace opal_control_test
