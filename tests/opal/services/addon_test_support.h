#pragma once
// A client and a target instance on an in-process router, and calls from the
// client to the target whose answers read as one line of text.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"
#include "opal/msg/opal_outgoing_request.h"
#include "tests/rvx/opal/global_events_test_support.h"
#include "tests/rvx/opal/router_test_support.h"

namespace opal_services_test {

using namespace opal::r0main;
using Words = std::vector<uint64_t>;

// An answer: the result as compact JSON text, or "<code name>: <message>"
// followed by " <data>" when the error has data.
struct Answer {
    OpalErrorCode code = E_ok;
    std::string text;
    // The result value's words (success only).
    Words result;
};

inline Words valueWords(const uint64_t* value) {
    return Words(value, value + getWordJsonValueSize(value[0]));
}

// Calls method at the instance targetId from client, with the params besides
// "instId" as values.
inline void beginCall(OpalOutgoingRequest& request, uint64_t targetId, const std::string& method,
                      const std::map<std::string, OpalValue>& members) {
    request.beginRequest(method, targetId);
    OpalWordJsonObjectWriter& object = request.getParams();
    for (const auto& [name, value] : members) {
        object.getWriter()->writeString(name);
        object.getWriter()->writeValue(value);
        object.countMember();
    }
}

// The answer's line for a failed request: "<code name>: <message>".
inline std::string failureLine(const OpalOutgoingRequest& request) {
    return std::string(getErrorCodeName(request.errorCode)) + ": " + request.errorMessage;
}

inline Answer callInstance(OpalInstance& client, uint64_t targetId, const std::string& method,
                           const std::map<std::string, OpalValue>& members) {
    OpalOutgoingRequest request;
    beginCall(request, targetId, method, members);
    Answer answer;
    if (client.reportingCaller.sendRequest(request)) {
        answer.result = valueWords(request.result.getPosition());
        answer.text = wordJsonToJsonText(request.result.getPosition(), Compact);
        return answer;
    }
    answer.code = request.errorCode;
    answer.text = failureLine(request);
    if (!request.errorData.atEnd())
        answer.text += " " + wordJsonToJsonText(request.errorData.getPosition(), Compact);
    return answer;
}

// The client "test.client" and the target "test.target" that add-ons attach
// to, on a router with instances 0 and 1.
struct AddonFixture {
    // What peers may make the instances keep: the router's budget.
    explicit AddonFixture(OpalConnectionBudget::Bounds bounds = {}) : services(bounds) {}
    rvx_opal_test::OpalServicesFixture services;
    rvx_opal_test::TestInstance client{services.router, "test.client"};
    OpalInstance target{&services.router, "test.target", OpalInstance::FLAG_THROW_ON_ERROR};

    // Calls method at the target with the params of a (relaxed) JSON object
    // text besides "instId".
    Answer call(const std::string& method, const std::string& params = "{}") {
        return callMembers(method, parseParams(params));
    }

    // The members of a (relaxed) JSON object text.
    static std::map<std::string, OpalValue> parseParams(const std::string& params) {
        OpalWordJsonWriter parsed;
        OpalJsonParser().parseInto(params, parsed);
        OpalWordJsonReader reader(parsed.data(), parsed.data() + parsed.size());
        std::map<std::string, OpalValue> members;
        reader.readObjectToMap(members);
        return members;
    }

    // The same with the params as values (those JSON text cannot write, such
    // as ByteArrays).
    Answer callMembers(const std::string& method, const std::map<std::string, OpalValue>& members) {
        return callInstance(client, target.getInstId(), method, members);
    }
};

}  // namespace opal_services_test
