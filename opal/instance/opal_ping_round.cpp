// instance_ping2: a plain ping is answered at once and keeps nothing; a
// recursive one pings its caller back, one call at a time, and answers once
// the last call has been answered. A round keeps one ping back, built once,
// whose words hold the payload for every call and for the answer; it counts
// for the asker's connection.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/instance/opal_held_request.h"
#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kRoundPayloadKey("payload");
constexpr OpalPreEncodedKey kRoundRecursiveKey("recursive");
constexpr OpalPreEncodedKey kRoundNCallsKey("nCalls");
constexpr OpalPreEncodedKey kRoundSeqNrKey("seqNr");
constexpr OpalPreEncodedKey kRoundNumCallsOkKey("numCallsOk");
constexpr OpalPreEncodedKey kRoundErrorsKey("errors");
constexpr uint64_t kRoundAbsent = ~uint64_t{0};
// The bounds of a ping chain: one request must not hold the delivering
// thread for long nor nest deeper than the router allows.
constexpr uint64_t kMaxRoundRecursion = 16;
constexpr uint64_t kMaxRoundCalls = 100000;
// No number takes more words; a longer value compares by its words.
constexpr size_t kNumberWordsAtMost = 2;

// The value a raw reader spans, Null for none.
OpalValue payloadValue(const OpalWordJsonReader& raw) {
    OpalValue value;
    if (!raw.atEnd()) raw.readValueAt(value);
    return value;
}

bool isNullPayload(const OpalWordJsonReader& raw) {
    return raw.atEnd() ||
           (raw.remaining() <= kNumberWordsAtMost && payloadValue(raw).getType() == OpalValue::Null);
}

// Whether a ping's payload came back as it was sent: the same type, the
// numbers by value (doubles unless ordered apart), the rest by their words.
bool sameRoundPayload(const OpalWordJsonReader& sent, const OpalWordJsonReader& returned) {
    if (sent.remaining() > kNumberWordsAtMost || returned.remaining() > kNumberWordsAtMost)
        return std::equal(sent.getPosition(), sent.getPosition() + sent.remaining(), returned.getPosition(),
                          returned.getPosition() + returned.remaining());
    const OpalValue a = payloadValue(sent);
    const OpalValue b = payloadValue(returned);
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case OpalValue::Boolean:
        case OpalValue::NumberU64:
        case OpalValue::NumberS64:
            return a.getNumberWord() == b.getNumberWord();
        case OpalValue::NumberDouble:
            return !(a.getAsDouble() < b.getAsDouble() || a.getAsDouble() > b.getAsDouble());
        default:
            return a.getPayload() == b.getPayload();
    }
}

// The payload a ping was given: its raw words, none when absent or Null.
OpalWordJsonReader givenPayload(OpalReceivedRequest& request) {
    OpalWordJsonObjectReader& params = request.getParams();
    if (!params.findMember(kRoundPayloadKey)) return OpalWordJsonReader();
    const OpalWordJsonReader payload = params.getReader().readRawValue();
    return isNullPayload(payload) ? OpalWordJsonReader() : payload;
}

// Whether an answer says the pinged instance has gone: the chain ends.
bool pingedInstanceGone(OpalErrorCode code) {
    return code == E_unknown_instance_id || code == E_not_connected;
}

// The request as far as its answer needs it: id, target, method and
// origin, without the params (the payload lives in the ping back).
OpalHeldRequest holdForPingAnswer(const OpalReceivedRequest& request) {
    OpalOutgoingRequest bare;
    bare.beginRequest(request.getMethodName(), request.getMessage()[2]);
    bare.messageBuffer[bare.requestWriter.headerIndex + 1] = request.getMessage()[1];
    bare.requestWriter.notification = request.isNotification();
    bare.finishMessage();
    return OpalHeldRequest(OpalReceivedRequest(bare.messageBuffer.data(), request.origin()));
}

void refusePingArgument(const std::string& text) {
    throw OpalErrorExceptionString(E_unsupported_argument_value, text, std::string());
}

}  // namespace

// What a ping2 asked.
struct OpalInstance::PingArgs {
    uint64_t recursive = 0;
    uint64_t nCalls = 0;
    uint64_t seqNr = kRoundAbsent;
    bool hasRecursive = false;
    bool hasNCalls = false;
    bool hasSeqNr = false;
};

// A recursive ping under way.
struct OpalInstance::PingRound {
    PingRound(OpalHeldRequest held, const PingArgs& args) : request(std::move(held)), args(args) {}
    OpalHeldRequest request;
    PingArgs args;
    // The ping back, built once: its payload's words, and its size before
    // the call's own seqNr.
    std::shared_ptr<OpalOutgoingRequest> ping = std::make_shared<OpalOutgoingRequest>();
    OpalConnectionBudget::Share share;
    size_t payloadAt = 0;
    size_t payloadWords = 0;
    size_t commonWords = 0;
    uint64_t commonMembers = 0;
    // The calls of the callee, the next one's number, and their outcome.
    uint64_t callee = 0;
    uint64_t calls = 0;
    uint64_t next = 0;
    uint64_t numCallsOk = 0;
    std::vector<uint64_t> errors;
    // Set while a call leaves: an answer given before it has left never
    // reached the callee, and ends the round.
    bool sending = false;
    bool answeredWhileSending = false;

    OpalWordJsonReader payload() const {
        const uint64_t* at = ping->messageBuffer.data() + payloadAt;
        return OpalWordJsonReader(at, at + payloadWords);
    }
};

void OpalInstance::instance_ping2(OpalReceivedRequest& request) {
    PingArgs args;
    args.hasRecursive = request.getArgU64(kRoundRecursiveKey, args.recursive);
    args.hasNCalls = request.getArgU64(kRoundNCallsKey, args.nCalls);
    args.hasSeqNr = request.getArgU64(kRoundSeqNrKey, args.seqNr);
    if (args.recursive > kMaxRoundRecursion) refusePingArgument("recursive must not exceed 16");
    if (args.nCalls > kMaxRoundCalls) refusePingArgument("nCalls must not exceed 100000");
    const OpalWordJsonReader payload = givenPayload(request);
    if (!args.hasRecursive || args.recursive == 0) {
        answerPing(request, args, payload, kRoundAbsent, {});
        return;
    }
    // A recursive ping pings its caller back, and a connection's
    // notification names none: dropped, for nobody would be pinged.
    if (request.namesNoCaller()) return;
    auto round = std::make_shared<PingRound>(holdForPingAnswer(request), args);
    round->calls = args.recursive == 1 && args.hasNCalls ? args.nCalls : 1;
    round->callee = request.isNotification() ? 0 : request.getRequestId() >> 32;
    buildPingBack(*round, payload);
    OpalConnectionBudget::Refusal refusal;
    const uint64_t bytes = round->ping->messageBuffer.size() * sizeof(uint64_t);
    if (!takeForOrigin(request.origin(), bytes, round->share, refusal))
        refusePingArgument("the ping back, kept until the last call is answered, would take " +
                           std::to_string(bytes) + " bytes: " + budgetBoundText(refusal));
    // The callee may be a debugger: its answers are waited for by the ping,
    // not by the thread, which serves others meanwhile.
    pingOn(round);
}

void OpalInstance::buildPingBack(PingRound& round, const OpalWordJsonReader& payload) {
    OpalOutgoingRequest& ping = *round.ping;
    ping.beginRequest("instance_ping2", round.callee);
    OpalWordJsonObjectWriter& params = ping.getParams();
    if (!payload.atEnd()) {
        ping.messageBuffer.writeKey(kRoundPayloadKey);
        round.payloadAt = ping.messageBuffer.size();
        round.payloadWords = payload.remaining();
        ping.messageBuffer.append(payload.getPosition(), payload.remaining());
        params.countMember();
    }
    if (round.args.recursive >= 2) {
        params.addU64(kRoundRecursiveKey, round.args.recursive - 1);
        if (round.args.hasNCalls) params.addU64(kRoundNCallsKey, round.args.nCalls);
    }
    round.commonWords = ping.messageBuffer.size();
    round.commonMembers = ping.messageBuffer[params.getHeaderIndex() + 1];
}

void OpalInstance::pingOn(const std::shared_ptr<PingRound>& round) {
    if (round->next == round->calls) {
        finishPing(*round);
        return;
    }
    OpalOutgoingRequest& ping = *round->ping;
    // The record goes out again: only the call's own seqNr is written anew.
    ping.messageBuffer.truncate(round->commonWords);
    ping.messageBuffer[ping.getParams().getHeaderIndex() + 1] = round->commonMembers;
    if (round->args.hasSeqNr) ping.getParams().addU64(kRoundSeqNrKey, round->next);
    delete[] ping.response.exchange(nullptr);
    ping.errorCode = E_no_response_yet;
    ping.errorMessage.clear();
    ping.result = OpalWordJsonReader();
    ping.errorData = OpalWordJsonReader();
    ++round->next;
    round->sending = true;
    round->answeredWhileSending = false;
    requestSender.sendRequestThen(round->ping, [this, round](OpalOutgoingRequest& answered) {
        // The next ping back is made for the ping's asker, as the first was.
        const OpalServing serving(OpalServing::of(round->request.origin()));
        countPing(*round, answered);
        if (round->sending) {
            round->answeredWhileSending = true;
        } else if (pingedInstanceGone(answered.errorCode)) {
            finishPing(*round);
        } else {
            pingOn(round);
        }
    });
    round->sending = false;
    if (round->answeredWhileSending) finishPing(*round);
}

void OpalInstance::countPing(PingRound& round, const OpalOutgoingRequest& answered) {
    if (answered.errorCode != E_ok) {
        round.errors.push_back(static_cast<uint64_t>(answered.errorCode));
        return;
    }
    // An answer that is no ping's result counts as another payload.
    try {
        OpalWordJsonReader reader = answered.result;
        OpalWordJsonObjectReader result = reader.beginObject();
        OpalWordJsonReader returned;
        if (result.findMember(kRoundPayloadKey)) returned = result.getReader().readRawValue();
        if (isNullPayload(returned)) returned = OpalWordJsonReader();
        uint64_t innerOk = 0;
        bool present = false;
        result.getOptionalU64(kRoundNumCallsOkKey, innerOk, present, 0);
        round.numCallsOk += innerOk;
        if (sameRoundPayload(round.payload(), returned))
            ++round.numCallsOk;
        else
            round.errors.push_back(E_io_error);
    } catch (const OpalErrorException&) {
        round.errors.push_back(E_io_error);
    }
}

void OpalInstance::finishPing(PingRound& round) {
    functionDecoder.resume(round.request, [&](OpalReceivedRequest& request) {
        answerPing(request, round.args, round.payload(), round.numCallsOk, round.errors);
    });
}

void OpalInstance::answerPing(OpalReceivedRequest& request, const PingArgs& args,
                              const OpalWordJsonReader& payload, uint64_t numCallsOk,
                              const std::vector<uint64_t>& errors) {
    OpalWordJsonWriter& response = request.beginResponse();
    OpalWordJsonObjectWriter result = response.beginObject();
    if (!payload.atEnd()) {
        response.writeKey(kRoundPayloadKey);
        response.append(payload.getPosition(), payload.remaining());
        result.countMember();
    }
    if (args.hasSeqNr) result.addU64(kRoundSeqNrKey, args.seqNr);
    if (args.hasRecursive) result.addU64(kRoundRecursiveKey, args.recursive);
    if (numCallsOk != kRoundAbsent) result.addU64(kRoundNumCallsOkKey, numCallsOk);
    if (!errors.empty()) {
        response.writeKey(kRoundErrorsKey);
        response.writeValue(OpalValue::fromU64Array(errors));
        result.countMember();
    }
    result.close();
    request.finishResponse(*sendInterface);
}

}  // namespace r0main
}  // namespace opal
