// Proxy functions: a decoder offers a function that another instance
// implements and forwards every call of it to that instance.

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson.h"
#include "opal/instance/opal_error_response.h"
#include "opal/instance/opal_function_decoder.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_printer.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/records/opal_function_info.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

constexpr OpalPreEncodedKey kProxyNameKey("name");
constexpr OpalPreEncodedKey kProxyTargetKey("targetInstId");
constexpr OpalPreEncodedKey kProxyPrefixKey("prefix");
constexpr uint64_t kProxyInstIdKeyWord = OpalPreEncodedKey("instId").word(0);

void sendErrorResponse(OpalReceivedRequest& request, OpalInterface& sendInterface, OpalErrorCode code,
                       const std::string& message) {
    request.setErrorResponse(code, message, std::string());
    request.finishResponse(sendInterface);
}

void sendNullResponse(OpalReceivedRequest& request, OpalInterface& sendInterface) {
    request.setOkResponse();
    request.finishResponse(sendInterface);
}

// A description as the proxy registers it: the record written back and
// printed as compact JSON text.
std::string describeForProxy(const FunctionInfo& info) {
    OpalWordJsonWriter writer;
    writeFunctionInfo(writer, info);
    std::ostringstream text;
    printWordJsonAsJson(Compact, writer.data(), writer.size(), text);
    return text.str();
}

// What a proxy function keeps beyond its name (twice: in both maps) and its
// description: the map nodes and the entry.
constexpr size_t kProxyEntryBytes = 512;

}  // namespace

bool OpalFunctionDecoder::takeProxyShare(OpalReceivedRequest& request, const std::string& name, size_t bytes,
                                         OpalConnectionBudget::Share& share) {
    if (request.origin() && !watchingProxyOwners) {
        watchingProxyOwners = true;
        instance->addInstanceRemovedCallback([this](uint64_t instId) { forgetProxiesOf(instId); });
    }
    // Its instance went while the description was asked for.
    if (!instance->holdsWatchedInstance(request, request.getRequestId() >> 32)) {
        sendErrorResponse(request, *opalInterface, E_unknown_instance_id,
                          "the registering instance has gone");
        return false;
    }
    OpalConnectionBudget::Refusal refusal;
    if (!takeForOrigin(request.origin(), bytes, share, refusal)) {
        sendErrorResponse(request, *opalInterface, E_unsupported_argument_value,
                          "proxy function " + name + " would take " + std::to_string(bytes) +
                              " bytes: " + budgetBoundText(refusal));
        return false;
    }
    return true;
}

bool OpalFunctionDecoder::refuseTakenName(OpalReceivedRequest& request, const std::string& name,
                                          bool reserved) {
    if (!reserved && !hasFunction(name)) return false;
    sendErrorResponse(request, *opalInterface, E_function_already_registered,
                      "function was already registered, either as a proxy or a non-proxy function");
    return true;
}

void OpalFunctionDecoder::forgetProxiesOf(uint64_t instId) {
    for (const std::string& name : proxyNamesByInstance.take(instId)) {
        proxyFunctions.erase(name);
        if (functionMap.count(name)) unregisterFunction(name);
        proxyOwners.erase(name);
    }
}

void OpalFunctionDecoder::instance_registerProxyFunction(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kProxyNameKey, name);
    uint64_t target = request.isNotification() ? 0 : request.getRequestId() >> 32;
    request.getArgU64(kProxyTargetKey, target);
    if (name.size() > kMaxProxyNameBytes) {
        sendErrorResponse(request, *opalInterface, E_unsupported_argument_value,
                          "name must not exceed " + std::to_string(kMaxProxyNameBytes) + " bytes");
        return;
    }
    // A debugger in another process owns what it registers: by its instance,
    // which a notification does not name.
    if (request.namesNoCaller()) {
        sendErrorResponse(request, *opalInterface, E_unsupported_argument_value,
                          "a connection registers proxy functions by request");
        return;
    }

    if (refuseTakenName(request, name, proxyNamesWaiting.holds(name))) return;
    if (!instance) throw OpalInternalError("OpalFunctionDecoder: proxy registration needs an instance");

    // The target may be a debugger's instance: its answer is waited for by
    // the registration, not by the thread, which serves others meanwhile.
    OpalHeldRequest held(request);
    auto ask = std::make_shared<OpalOutgoingRequest>();
    ask->beginRequest("instance_getFunctionInfo", target);
    if (!name.empty()) ask->getParams().addString(kProxyPrefixKey, name);
    instance->requestSender.sendRequestThen(
        ask, [this, held = std::move(held), name, target,
              reserved = proxyNamesWaiting.reserve(name)](OpalOutgoingRequest& answered) mutable {
            // Taken until the registration ends: it may wait again, to be
            // told of leaving instances, while the thread serves others.
            resume(held, [&](OpalReceivedRequest& request) {
                finishProxyRegistration(request, answered, name, target);
            });
            reserved.reset();
        });
}

void OpalFunctionDecoder::finishProxyRegistration(OpalReceivedRequest& request,
                                                  const OpalOutgoingRequest& ask, const std::string& name,
                                                  uint64_t target) {
    if (ask.errorCode != E_ok) {
        sendErrorResponse(
            request, *opalInterface, ask.errorCode,
            failureText(ask.errorCode, ask.errorMessage, "error getting function info for proxy function"));
        return;
    }
    std::map<std::string, FunctionInfo> described;
    OpalWordJsonReader result = ask.result;
    readFunctionInfoMap(result, described);
    const auto found = described.find(name);
    if (found == described.end()) {
        sendErrorResponse(request, *opalInterface, E_unknown_function_name,
                          "proxy function " + name + " not known in target instance");
        return;
    }
    const std::string description = describeForProxy(found->second);
    OpalConnectionBudget::Share share;
    if (!request.isNotification() &&
        !takeProxyShare(request, name, 2 * name.size() + description.size() + kProxyEntryBytes, share))
        return;
    // The instance's owner may have registered the name while the share waited.
    if (refuseTakenName(request, name, false)) return;
    registerFunction(this, name, &OpalFunctionDecoder::callProxiedFunction, description,
                     "OpalFunctionDecoder");
    proxyFunctions[name] = target;
    if (share.counted()) {
        proxyOwners[name] = ProxyOwner{request.owner(), std::move(share)};
        proxyNamesByInstance.add(request.getRequestId() >> 32, name);
    }
    sendNullResponse(request, *opalInterface);
}

void OpalFunctionDecoder::instance_unregisterProxyFunction(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kProxyNameKey, name);
    // Another connection's proxy function is as unknown to it as none.
    const auto owner = proxyOwners.find(name);
    if (!request.mayTouch(owner == proxyOwners.end() ? 0 : owner->second.connection) ||
        !proxyFunctions.erase(name)) {
        sendErrorResponse(request, *opalInterface, E_unknown_function_name,
                          "function was not previously registered as proxy function");
        return;
    }
    if (owner != proxyOwners.end()) proxyOwners.erase(owner);
    proxyNamesByInstance.remove(name);
    unregisterFunction(name);
    sendNullResponse(request, *opalInterface);
}

void OpalFunctionDecoder::callProxiedFunction(OpalReceivedRequest& request) {
    const auto found = proxyFunctions.find(request.getMethodName());
    if (found == proxyFunctions.end()) {
        throw OpalInternalError(
            "OpalFunctionDecoder::callProxiedFunction() called for unregistered function");
    }
    std::vector<uint64_t> buffer;
    opalInterface->opalHandleMessage(copyRequestForTarget(buffer, request.getMessage(), found->second));
}

const uint64_t* OpalFunctionDecoder::copyRequestForTarget(std::vector<uint64_t>& buffer,
                                                          const uint64_t* message, uint64_t targetInstId) {
    const size_t length = static_cast<size_t>(message[0] & kLow48);
    // A buffer too small grows with room to spare (20 words).
    if (buffer.capacity() < length) buffer.reserve(length + 20);
    buffer.assign(message, message + length);
    uint64_t* words = buffer.data();
    if (length > 2) words[2] = targetInstId;
    if (length < 4) return words;

    // The walk stays within the params Object and the message, whichever
    // ends first; a member that crosses that end stops it.
    const size_t params = 3 + getWordJsonValueSize(words[3]);
    if (params + 2 > length || topNibble(words[params]) != topNibble(kObjectHeader)) return words;
    const size_t limit = std::min<size_t>(length, params + getWordJsonValueSize(words[params]));
    for (size_t member = params + 2; member < limit;) {
        if (words[member] == kProxyInstIdKeyWord) {
            const size_t value = member + 1;
            if (value < limit && getWordJsonValueSize(words[value]) == 1) words[value] = targetInstId;
            break;
        }
        const size_t value = member + getSkippableValueSize(words[member]);
        if (value >= limit) break;
        member = value + getSkippableValueSize(words[value]);
    }
    return words;
}

}  // namespace r0main
}  // namespace opal
