/*
 * Turns typed calls into requests and the answers back into C++ values. A begin function or a
 * method fills an OpalOutgoingRequest, sendRequest hands it to the sender together with the
 * caller's error policy, and the result is read only when that returns true. The code returned is
 * the one left in the request, so the request has to live until both are read. The begin functions
 * need no OpalCaller, so other code can send what they build. instanceRegistry_getList is the one
 * call here that may take more than one request.
 */
#include "opal/instance/opal_caller.h"

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

namespace {

// Method names that fit a key are written as its words, without a string made.
constexpr OpalPreEncodedKey kStreamDestroyMethod("eventStream_destroy");
constexpr OpalPreEncodedKey kGetEventSourceMethod("event_getEventSource");
constexpr OpalPreEncodedKey kStreamCreateMethod("eventStream_create");
constexpr OpalPreEncodedKey kCallerEsIdKey("esId");
constexpr OpalPreEncodedKey kCallerNameKey("name");
constexpr OpalPreEncodedKey kCallerPrefixKey("prefix");
constexpr OpalPreEncodedKey kCallerGetPropertiesKey("getProperties");
constexpr OpalPreEncodedKey kCallerEvSrcIdKey("evSrcId");
constexpr OpalPreEncodedKey kCallerEcInstIdKey("ecInstId");
constexpr OpalPreEncodedKey kCallerFieldsKey("fields");
constexpr OpalPreEncodedKey kCallerEcFuncKey("ecFunc");
constexpr OpalPreEncodedKey kCallerCounterKey("counter");
constexpr OpalPreEncodedKey kCallerStartValKey("startVal");
constexpr OpalPreEncodedKey kCallerCounterModeKey("counterMode");
constexpr OpalPreEncodedKey kCallerDisableKey("disable");
constexpr OpalPreEncodedKey kCallerStopKey("stop");
constexpr OpalPreEncodedKey kCallerSyncEcKey("syncEc");
constexpr OpalPreEncodedKey kCallerOptionsKey("options");
constexpr OpalPreEncodedKey kCallerMinEsIdKey("minEsId");
constexpr OpalPreEncodedKey kCallerIsProxyKey("isProxy");
constexpr OpalPreEncodedKey kCallerRscIdsKey("rscIds");
constexpr OpalPreEncodedKey kCallerDataKey("data");
constexpr OpalPreEncodedKey kCallerStringsKey("strings");
constexpr OpalPreEncodedKey kCallerErrorKey("error");

// Appends a member whose value write appends to the request's params.
template <class Write>
void addParam(OpalOutgoingRequest& request, const OpalPreEncodedKey& key, Write write) {
    OpalWordJsonObjectWriter& params = request.getParams();
    params.getWriter()->writeKey(key);
    write(*params.getWriter());
    // The key and value went straight to the inner writer, past the object writer, so the member
    // is counted by hand. write must append exactly one value, or the count no longer matches the
    // words.
    params.countMember();
}

}  // namespace

OpalCaller::OpalCaller(OpalRequestSender* sender, bool throwOnError)
    : sender(sender), throwOnError(throwOnError) {}

bool OpalCaller::sendRequest(OpalOutgoingRequest& request) {
    return sender->sendRequest(request, throwOnError);
}

OpalErrorCode OpalCaller::eventStream_destroy(uint64_t instId, uint64_t esId) {
    OpalOutgoingRequest request;
    beginEventStreamDestroy(request, instId, esId);
    // The result is not read, so the returned flag is ignored and errorCode alone tells the
    // outcome.
    sendRequest(request);
    return request.errorCode;
}

void beginEventStreamDestroy(OpalOutgoingRequest& request, uint64_t instId, uint64_t esId) {
    // beginRequest comes before getParams, since the members belong to the request it starts.
    request.beginRequest(kStreamDestroyMethod, instId);
    request.getParams().addU64(kCallerEsIdKey, esId);
}

void beginEventGetEventSource(OpalOutgoingRequest& request, uint64_t instId, const std::string& name) {
    request.beginRequest(kGetEventSourceMethod, instId);
    request.getParams().addString(kCallerNameKey, name);
}

OpalErrorCode OpalCaller::event_getEventSource(uint64_t instId, EventSourceInfo& out,
                                               const std::string& name) {
    OpalOutgoingRequest request;
    beginEventGetEventSource(request, instId, name);
    if (sendRequest(request)) readEventSourceInfo(request.result, out);
    return request.errorCode;
}

void beginEventStreamCreate(OpalOutgoingRequest& request, uint64_t target,
                            const OpalEventStreamCreateArgs& args) {
    request.beginRequest(kStreamCreateMethod, target);
    OpalWordJsonObjectWriter& params = request.getParams();
    // These two are sent whatever their value: left unset, each goes out as 2^64 - 1. The members
    // below are left out at their defaults, so a default args yields params with just evSrcId and
    // ecInstId.
    params.addU64(kCallerEvSrcIdKey, args.evSrcId);
    params.addU64(kCallerEcInstIdKey, args.ecInstId);
    if (args.fields) {
        addParam(request, kCallerFieldsKey,
                 [&](OpalWordJsonWriter& w) { writeStringArray(w, *args.fields); });
    }
    if (!args.ecFunc.empty()) params.addString(kCallerEcFuncKey, args.ecFunc);
    if (args.counter) params.addBool(kCallerCounterKey, true);
    // A startVal of 0 looks to the receiver like one never given; the same holds for minEsId and
    // for a false flag.
    if (args.startVal != 0) params.addU64(kCallerStartValKey, args.startVal);
    if (args.counterMode) {
        addParam(request, kCallerCounterModeKey,
                 [&](OpalWordJsonWriter& w) { writeEventCounterMode(w, *args.counterMode); });
    }
    if (args.disable) params.addBool(kCallerDisableKey, true);
    if (args.stop) params.addBool(kCallerStopKey, true);
    if (args.syncEc) params.addBool(kCallerSyncEcKey, true);
    if (args.options) {
        addParam(request, kCallerOptionsKey, [&](OpalWordJsonWriter& w) { w.writeObject(*args.options); });
    }
    if (args.minEsId != 0) params.addU64(kCallerMinEsIdKey, args.minEsId);
    if (args.isProxy) params.addBool(kCallerIsProxyKey, true);
}

OpalErrorCode OpalCaller::eventStream_create(OpalOutgoingRequest& request, uint64_t target, uint64_t& esId,
                                             const OpalEventStreamCreateArgs& args) {
    beginEventStreamCreate(request, target, args);
    // esId keeps its old value when the call fails. The request is the caller's, so its response
    // can still be examined after the return.
    if (sendRequest(request)) request.result.readU64(esId);
    return request.errorCode;
}

OpalErrorCode OpalCaller::eventStream_create(uint64_t target, uint64_t& esId,
                                             const OpalEventStreamCreateArgs& args) {
    OpalOutgoingRequest request;
    return eventStream_create(request, target, esId, args);
}

OpalErrorCode OpalCaller::resource_write(OpalOutgoingRequest& request, uint64_t instId,
                                         std::vector<uint64_t>& errors, const std::vector<uint64_t>& rscIds,
                                         const std::vector<uint64_t>& data,
                                         const std::vector<std::string>* strings) {
    // A message already in the buffer is sent as it stands, and rscIds, data and strings are then
    // ignored. A caller that reuses request for other data has to empty it first.
    if (request.messageBuffer.size() == 0) {
        request.beginRequest("resource_write", instId);
        addParam(request, kCallerRscIdsKey, [&](OpalWordJsonWriter& w) { writeU64Array(w, rscIds); });
        addParam(request, kCallerDataKey, [&](OpalWordJsonWriter& w) { writeU64Array(w, data); });
        if (strings) {
            addParam(request, kCallerStringsKey,
                     [&](OpalWordJsonWriter& w) { writeStringArray(w, *strings); });
        }
    }
    // Cleared before the send, so a call that fails or throws leaves no entries of an earlier
    // write behind.
    errors.clear();
    if (sendRequest(request)) {
        OpalWordJsonObjectReader result = request.result.beginObject();
        bool present = false;
        result.getOptionalU64Array(kCallerErrorKey, errors, present, {});
    }
    return request.errorCode;
}

OpalErrorCode OpalCaller::instanceRegistry_getList(std::vector<InstanceInfo>& list, const std::string& prefix,
                                                   bool getProperties) {
    list.clear();
    OpalErrorCode code;
    {
        // The scope ends this request before the fallback below sends its own, so the two never
        // exist side by side.
        OpalOutgoingRequest request;
        request.beginRequest("instanceRegistry_getList", 0);
        if (!prefix.empty()) request.getParams().addString(kCallerPrefixKey, prefix);
        if (getProperties) request.getParams().addBool(kCallerGetPropertiesKey, true);
        try {
            if (sendRequest(request)) readRecordArray(request.result, list, readInstanceInfo);
        } catch (const OpalErrorExceptionRequest& refusal) {
            // A registry that does not know "getProperties" is asked again
            // without it, also by a throwing caller.
            if (!getProperties || refusal.getErrorCode() != E_unsupported_argument_name) throw;
        }
        // Read after the catch as well: a swallowed refusal reaches the test below through
        // errorCode, and both error policies take the same path from here.
        code = request.errorCode;
    }
    if (!getProperties) return code;
    if (code == E_unsupported_argument_name) {
        // The second round passes false and so returns at the test above, which keeps the
        // recursion one level deep.
        const OpalErrorCode plain = instanceRegistry_getList(list, prefix, false);
        if (plain != E_ok) return plain;
        return fetchProperties(list);
    }
    // The first entry stands for the whole list: if it has properties, the registry is taken to
    // have filled them all. If it has none, every entry is asked, so a list of three costs three
    // more requests, even when a later entry came filled.
    if (code != E_ok || list.empty() || !list.front().properties.empty()) return code;
    return fetchProperties(list);
}

OpalErrorCode OpalCaller::fetchProperties(std::vector<InstanceInfo>& list) {
    for (InstanceInfo& entry : list) {
        OpalOutgoingRequest request;
        request.beginRequest("instance_getProperties", entry.instId);
        if (sendRequest(request)) request.result.readObjectToMap(entry.properties);
        // The list is not cleared on failure. If the second of three instances fails, the first
        // has its properties, the third was never asked, and the caller gets all three entries
        // along with the error code.
        if (request.errorCode != E_ok) return request.errorCode;
    }
    return E_ok;
}

}  // namespace r0main
}  // namespace opal
