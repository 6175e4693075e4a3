// The functions every instance answers: its properties and a ping.

#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kPingPayloadKey("payload");
const char kInstanceClassName[] = "OpalInstance";

const char kGetPropertiesInfo[] = R"({
    description: 'Gets detailed information about an instance.\nThe properties include "instName", "instId", "pid" and "opalWordJsonVersion", and whatever the owner of the instance adds.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
    },
    errors: ['E_unknown_instance_id'],
    retval: {description: 'The properties of the instance by name.', type: 'Map[String]Value'},
})";

const char kPingInfo[] = R"({
    description: 'Ping instance.\nAnswers the payload unchanged, or Null without one.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        payload: {description: 'Any value, returned unchanged.', type: 'Value', optional: true},
    },
    errors: ['E_unknown_instance_id'],
    retval: {description: 'The payload, or Null when none was given.', type: 'Value'},
})";

}  // namespace

void OpalInstance::registerBuiltinFunctions() {
    functionDecoder.registerFunction(this, "instance_getProperties", &OpalInstance::instance_getProperties,
                                     kGetPropertiesInfo, kInstanceClassName);
    functionDecoder.registerFunction(this, "instance_ping", &OpalInstance::instance_ping, kPingInfo,
                                     kInstanceClassName);
}

void OpalInstance::instance_getProperties(OpalReceivedRequest& request) {
    request.beginResponse().writeObject(properties);
    request.finishResponse(*sendInterface);
}

void OpalInstance::instance_ping(OpalReceivedRequest& request) {
    OpalWordJsonObjectReader& params = request.getParams();
    OpalWordJsonWriter& response = request.beginResponse();
    if (params.findMember(kPingPayloadKey)) {
        // The payload's words are copied as they came.
        const OpalWordJsonReader payload = params.getReader().readRawValue();
        response.append(payload.getPosition(), payload.remaining());
    } else {
        response.append(wordjson::kNull);
    }
    request.finishResponse(*sendInterface);
}

}  // namespace r0main
}  // namespace opal
