// The functions every instance answers: its properties, two pings and its
// host interfaces.

#include <cstring>
#include <memory>
#include <typeinfo>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_held_request.h"
#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kPingPayloadKey("payload");
constexpr OpalPreEncodedKey kPingRecursiveKey("recursive");
constexpr OpalPreEncodedKey kPingNCallsKey("nCalls");
constexpr OpalPreEncodedKey kPingSeqNrKey("seqNr");
constexpr OpalPreEncodedKey kPingNumCallsOkKey("numCallsOk");
constexpr OpalPreEncodedKey kPingErrorsKey("errors");
constexpr OpalPreEncodedKey kCppPointerKey("pointer");
constexpr OpalPreEncodedKey kCppTypeidNameKey("typeidName");
constexpr OpalPreEncodedKey kCppTypeidHashCodeKey("typeidHashCode");
constexpr OpalPreEncodedKey kCppSizeofKey("sizeof");
constexpr OpalPreEncodedKey kCppPidKey("pid");
const char kInstanceClassName[] = "OpalInstance";
const char kGetCppInterfacePrefix[] = "instance_getCppInterface";
const char kOwnCppInterface[] = "OpalInstance";
constexpr uint64_t kAbsent = ~uint64_t{0};
// The bounds of a ping chain: one request must not hold the delivering
// thread for long nor nest deeper than the router allows.
constexpr uint64_t kMaxPingRecursion = 16;
constexpr uint64_t kMaxPingCalls = 100000;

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

const char kPing2Info[] = R"({
    description: 'Ping instance.\nWith recursive 1 or more, pings the caller back (nCalls times when recursive is 1, else once, handing on recursive - 1) and counts the answers that echo the payload.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        payload: {description: 'Any value, returned unchanged and sent with every ping back.', type: 'Value', optional: true},
        recursive: {description: 'Depth of pings back to the caller, at most 16; 0 makes none.', type: 'NumberU64', optional: true},
        nCalls: {description: 'Pings back when recursive is 1, at most 100000.', type: 'NumberU64', optional: true},
        seqNr: {description: 'Echoed; the pings back carry their own index.', type: 'NumberU64', optional: true},
    },
    errors: ['E_unknown_instance_id', 'E_io_error', 'E_unsupported_argument_value'],
    retval: {description: 'payload, seqNr and recursive as given; numCallsOk: the good pings back, nested ones included; errors: the codes of the failed ones (E_io_error for another payload).', type: 'PingResult'},
})";

// Built from literal pieces, four blanks between them.
const char kGetCppInterfaceInfo[] =
    "{description:'Gets a host pointer to the C++ object that implements this instance, for callers in the "
    "same "
    "process.',"
    "    meta:'The pointer comes with the name and hash code of its type, the size of the object and the "
    "process "
    "id.',"
    "    args:{instId:{description:'Opaque number uniquely identifying the target instance.', "
    "type:'NumberU64'}},"
    "    errors:['E_unknown_instance_id'],"
    "    retval:{type:'CppInterfacePointer'}}";

// Whether a ping's payload came back as it was sent: the same type, the
// numbers by value (doubles unless ordered apart), the rest by their bytes.
bool samePayload(const OpalValue& sent, const OpalValue& returned) {
    if (sent.getType() != returned.getType()) return false;
    switch (sent.getType()) {
        case OpalValue::Null:
            return true;
        case OpalValue::Boolean:
        case OpalValue::NumberU64:
        case OpalValue::NumberS64:
            return sent.getNumberWord() == returned.getNumberWord();
        case OpalValue::NumberDouble:
            return !(sent.getAsDouble() < returned.getAsDouble() ||
                     sent.getAsDouble() > returned.getAsDouble());
        default:
            return sent.getPayload() == returned.getPayload();
    }
}

void refuseArgument(const char* text) {
    throw OpalErrorExceptionString(E_unsupported_argument_value, text, std::string());
}

}  // namespace

void OpalInstance::registerBuiltinFunctions() {
    functionDecoder.registerFunction(this, "instance_getProperties", &OpalInstance::instance_getProperties,
                                     kGetPropertiesInfo, kInstanceClassName);
    functionDecoder.registerFunction(this, "instance_ping", &OpalInstance::instance_ping, kPingInfo,
                                     kInstanceClassName);
    functionDecoder.registerFunction(this, "instance_ping2", &OpalInstance::instance_ping2, kPing2Info,
                                     kInstanceClassName);
    functionDecoder.registerFunction(this, std::string(kGetCppInterfacePrefix) + kOwnCppInterface,
                                     &OpalInstance::instance_getCppInterface, kGetCppInterfaceInfo,
                                     kInstanceClassName);
    cppInterfaces[kOwnCppInterface] = CppInterfacePointer{
        this, typeid(OpalInstance).name(), static_cast<uint64_t>(typeid(OpalInstance).hash_code()),
        sizeof(OpalInstance), static_cast<uint64_t>(getProcessId())};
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

namespace opal {
namespace r0main {

// A recursive ping under way: its request, what it asked and the calls
// answered so far.
struct OpalInstance::PingRound {
    explicit PingRound(const OpalReceivedRequest& request) : request(request) {}
    OpalHeldRequest request;
    OpalValue payload;
    uint64_t recursive = 0;
    uint64_t nCalls = 0;
    uint64_t seqNr = kAbsent;
    bool hasRecursive = false;
    bool hasNCalls = false;
    bool hasSeqNr = false;
    // The calls of the callee, the next one's number, and their outcome.
    uint64_t callee = 0;
    uint64_t calls = 0;
    uint64_t next = 0;
    uint64_t numCallsOk = kAbsent;
    std::vector<uint64_t> errors;
    // Set while a call leaves: an answer given at once is taken by the loop
    // that sent it, so that calls answered in turn never nest.
    bool sending = false;
    bool answeredWhileSending = false;
};

void OpalInstance::instance_ping2(OpalReceivedRequest& request) {
    auto round = std::make_shared<PingRound>(request);
    OpalWordJsonObjectReader& params = request.getParams();
    params.getOptionalValue(kPingPayloadKey, round->payload);
    round->hasRecursive = request.getArgU64(kPingRecursiveKey, round->recursive);
    round->hasNCalls = request.getArgU64(kPingNCallsKey, round->nCalls);
    round->hasSeqNr = request.getArgU64(kPingSeqNrKey, round->seqNr);
    if (round->recursive > kMaxPingRecursion) refuseArgument("recursive must not exceed 16");
    if (round->nCalls > kMaxPingCalls) refuseArgument("nCalls must not exceed 100000");
    if (round->hasRecursive && round->recursive >= 1) {
        round->numCallsOk = 0;
        round->calls = round->recursive == 1 && round->hasNCalls ? round->nCalls : 1;
        round->callee = request.isNotification() ? 0 : request.getRequestId() >> 32;
    }
    // The callee may be a debugger: its answers are waited for by the ping,
    // not by the thread, which serves others meanwhile.
    pingOn(round);
}

void OpalInstance::pingOn(const std::shared_ptr<PingRound>& round) {
    while (round->next < round->calls) {
        auto ping = std::make_shared<OpalOutgoingRequest>();
        ping->beginRequest("instance_ping2", round->callee);
        OpalWordJsonObjectWriter& args = ping->getParams();
        if (round->payload.getType() != OpalValue::Null) {
            args.getWriter()->writeKey(kPingPayloadKey);
            args.getWriter()->writeValue(round->payload);
            args.countMember();
        }
        if (round->recursive >= 2) {
            args.addU64(kPingRecursiveKey, round->recursive - 1);
            if (round->hasNCalls) args.addU64(kPingNCallsKey, round->nCalls);
        }
        if (round->hasSeqNr) args.addU64(kPingSeqNrKey, round->next);
        ++round->next;
        round->sending = true;
        round->answeredWhileSending = false;
        requestSender.sendRequestThen(ping, [this, round](OpalOutgoingRequest& answered) {
            countPing(*round, answered);
            if (round->sending) {
                round->answeredWhileSending = true;
                return;
            }
            pingOn(round);
        });
        round->sending = false;
        if (!round->answeredWhileSending) return;
    }
    functionDecoder.resume(round->request,
                           [&](OpalReceivedRequest& request) { answerPing(request, *round); });
}

void OpalInstance::countPing(PingRound& round, OpalOutgoingRequest& answered) {
    OpalValue returned;
    if (answered.errorCode == E_ok) {
        OpalWordJsonObjectReader result = answered.result.beginObject();
        result.getOptionalValue(kPingPayloadKey, returned);
        uint64_t innerOk = 0;
        bool present = false;
        result.getOptionalU64(kPingNumCallsOkKey, innerOk, present, 0);
        round.numCallsOk += innerOk;
    }
    if (answered.errorCode != E_ok)
        round.errors.push_back(static_cast<uint64_t>(answered.errorCode));
    else if (!samePayload(round.payload, returned))
        round.errors.push_back(E_io_error);
    else
        ++round.numCallsOk;
}

void OpalInstance::answerPing(OpalReceivedRequest& request, const PingRound& round) {
    OpalWordJsonWriter& response = request.beginResponse();
    OpalWordJsonObjectWriter result = response.beginObject();
    if (round.payload.getType() != OpalValue::Null) {
        response.writeKey(kPingPayloadKey);
        response.writeValue(round.payload);
        result.countMember();
    }
    if (round.hasSeqNr) result.addU64(kPingSeqNrKey, round.seqNr);
    if (round.hasRecursive) result.addU64(kPingRecursiveKey, round.recursive);
    if (round.numCallsOk != kAbsent) result.addU64(kPingNumCallsOkKey, round.numCallsOk);
    if (!round.errors.empty()) {
        response.writeKey(kPingErrorsKey);
        response.writeValue(OpalValue::fromU64Array(round.errors));
        result.countMember();
    }
    result.close();
    request.finishResponse(*sendInterface);
}

void OpalInstance::instance_getCppInterface(OpalReceivedRequest& request) {
    const std::string& name = request.getMethodName();
    auto found = cppInterfaces.find(name.substr(std::strlen(kGetCppInterfacePrefix)));
    if (found == cppInterfaces.end())
        throw OpalErrorExceptionString(E_function_not_supported_by_instance,
                                       "instance does not support this function", std::string());
    const CppInterfacePointer& entry = found->second;
    OpalWordJsonWriter& response = request.beginResponse();
    OpalWordJsonObjectWriter result = response.beginObject();
    result.addU64(kCppPointerKey, reinterpret_cast<uintptr_t>(entry.pointer));
    result.addString(kCppTypeidNameKey, entry.typeidName);
    result.addU64(kCppTypeidHashCodeKey, entry.typeidHashCode);
    result.addU64(kCppSizeofKey, entry.sizeOf);
    result.addU64(kCppPidKey, entry.pid);
    result.close();
    request.finishResponse(*sendInterface);
}

}  // namespace r0main
}  // namespace opal
