/*
 * Finds the registered function for each incoming request or notification, runs it and turns its
 * OpalErrorException into an error response or a log line; other messages go to a separate
 * response handler. Names are looked up first among the decoder's own functions and then among
 * those shared by its kind, which a decoder can hide for itself without changing them for others.
 * Registration parses each function's description, reusing earlier results through a process-wide
 * table guarded by a mutex. Own functions may be removed while they run, so their entries count
 * active calls and are freed when the last one ends.
 */
#include "opal/instance/opal_function_decoder.h"

#include <mutex>
#include <string>
#include <unordered_map>

#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_utf8.h"
#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

// A failed call is logged with at most this much of its text.
constexpr size_t kLoggedCallBytes = 1024;

// Descriptions already parsed, by their text: every instance of a kind
// registers the same functions with the same texts. Texts past the bound
// (a proxy's description comes from a peer) are parsed each time.
constexpr size_t kParsedDescriptionBytes = size_t{1} << 20;

// Entries are added and never removed, so the pointers in byAddress stay valid: an unordered_map
// does not move its elements when it rehashes.
struct ParsedDescriptions {
    using Values = std::unordered_map<std::string, std::shared_ptr<const OpalValue>>;
    // Guards all the members below. Parsing happens outside the lock, between findParsed() and
    // keepParsed().
    std::mutex mutex;
    Values values;
    // Each kept text also by the address it was first registered from: a
    // kind's functions come with the same literal texts each time, which
    // are then compared rather than copied and hashed.
    std::unordered_map<const char*, const Values::value_type*> byAddress;
    // Total length of the kept texts, compared with kParsedDescriptionBytes; the parsed values are
    // not counted.
    size_t bytes = 0;
};

ParsedDescriptions& parsedDescriptions() {
    static auto* const parsed = new ParsedDescriptions;  // outlives every static instance
    return *parsed;
}

// The shared description parsed from `text` before, or null.
std::shared_ptr<const OpalValue> findParsed(std::string_view text) {
    ParsedDescriptions& parsed = parsedDescriptions();
    const std::lock_guard<std::mutex> lock(parsed.mutex);
    const auto known = parsed.byAddress.find(text.data());
    // The address is only a hint. Memory can be reused for another text, so the contents must be
    // equal too, otherwise the lookup by text below decides.
    if (known != parsed.byAddress.end() && known->second->first == text) return known->second->second;
    const auto found = parsed.values.find(std::string(text));
    return found == parsed.values.end() ? nullptr : found->second;
}

void keepParsed(std::string_view text, const std::shared_ptr<const OpalValue>& value) {
    ParsedDescriptions& parsed = parsedDescriptions();
    const std::lock_guard<std::mutex> lock(parsed.mutex);
    // A full table is no error: the caller keeps its own parsed value and the text is parsed again
    // at the next registration.
    if (parsed.bytes + text.size() > kParsedDescriptionBytes) return;
    const auto [kept, added] = parsed.values.emplace(std::string(text), value);
    // Another thread may have kept the same text since findParsed() missed it. The first value
    // stays and must not be counted twice.
    if (!added) return;
    parsed.bytes += text.size();
    parsed.byAddress[text.data()] = &*kept;
}

}  // namespace

OpalFunctionDecoder::~OpalFunctionDecoder() {
    // Deletes the own entries only; those of the kind belong to SharedFunctions.
    for (auto& entry : functionMap) delete entry.second;
}

// Decoders keep plain pointers to these entries in lastFound and hiddenKindFunctions, so the
// shared functions must outlive their use by any decoder.
OpalFunctionDecoder::SharedFunctions::~SharedFunctions() {
    for (auto& entry : functions) delete entry.second;
}

void OpalFunctionDecoder::insertEntry(FunctionMap& map, std::string_view name,
                                      std::unique_ptr<FunctionMapEntry> entry,
                                      std::string_view functionInfoJson, std::string_view className) {
    // One walk finds both a registration of the name and the new entry's place.
    const auto place = map.lower_bound(name);
    // Tested before the description is parsed, so a duplicate name leaves the map and the existing
    // entry as they were.
    if (place != map.end() && place->first == name) {
        throw OpalInternalError("OpalFunctionDecoder::registerFunction(" + std::string(name) +
                                "): function is already registered");
    }
    entry->functionInfo = findParsed(functionInfoJson);
    if (!entry->functionInfo) {
        OpalWordJsonWriter parsed;
        bool whole = true;
        try {
            OpalJsonParser().parseInto(std::string(functionInfoJson), parsed);
        } catch (const OpalErrorException& failure) {
            // Marks the value as partial so that it is not kept for reuse. Each later registration
            // with the same text then parses it again and logs the error again.
            whole = false;
            OpalLogger(std::string(className))
                .error("Error while parsing FunctionInfo JSON for function '%s':\n%s\n",
                       std::string(name).c_str(), failure.what());
        }
        // A value completed before the fault is kept; an empty or unfinished
        // one throws the reader's encoding error and nothing is registered.
        OpalWordJsonReader reader(parsed.data(), parsed.data() + parsed.size());
        auto value = std::make_shared<OpalValue>();
        reader.readValue(*value);
        entry->functionInfo = std::move(value);
        if (whole) keepParsed(functionInfoJson, entry->functionInfo);
    }
    // The map has not changed since lower_bound(), so place is still the right hint. From here the
    // map's raw pointer owns the entry.
    map.emplace_hint(place, std::string(name), entry.release());
}

void OpalFunctionDecoder::addEntry(std::string_view name, std::unique_ptr<FunctionMapEntry> entry,
                                   std::string_view functionInfoJson, std::string_view className) {
    // A name of the kind can be registered as an own function only after unregisterFunction() has
    // hidden it; insertEntry() then checks the own names.
    const auto offered = kind.functions.find(name);
    if (offered != kind.functions.end() && !hidden(*offered)) {
        throw OpalInternalError("OpalFunctionDecoder::registerFunction(" + std::string(name) +
                                "): function is already registered");
    }
    insertEntry(functionMap, name, std::move(entry), functionInfoJson, className);
}

void OpalFunctionDecoder::retireEntry(FunctionMap::iterator position) {
    // Must come before the erase, which destroys the element that lastFound may point to.
    if (&*position == lastFound) lastFound = nullptr;
    FunctionMapEntry* entry = position->second;
    functionMap.erase(position);
    if (entry->activeCalls_ == 0) {
        delete entry;
    } else {
        // A call is still running in this entry, as when an event callback disables its own
        // stream. The map no longer holds it, so the ActiveCall that ends last deletes it.
        entry->removed_ = true;
    }
}

bool OpalFunctionDecoder::hidden(const FunctionMap::value_type& function) const {
    for (const FunctionMap::value_type* removed : hiddenKindFunctions) {
        // Compared by address, so an own function registered later under the same name is not
        // hidden.
        if (removed == &function) return true;
    }
    return false;
}

const OpalFunctionDecoder::FunctionMap::value_type* OpalFunctionDecoder::lookUp(std::string_view name) const {
    const auto own = functionMap.find(name);
    if (own != functionMap.end()) return &*own;
    const auto offered = kind.functions.find(name);
    if (offered == kind.functions.end() || hidden(*offered)) return nullptr;
    return &*offered;
}

const OpalFunctionDecoder::FunctionMap::value_type* OpalFunctionDecoder::findFunction(std::string_view name) {
    if (lastFound && lastFound->first == name) return lastFound;
    const FunctionMap::value_type* found = lookUp(name);
    // Only hits are remembered, so a name that was missing is found once it is registered. The
    // pointer stays valid while other names come and go, because map elements do not move, and
    // both removal paths clear it.
    if (found) lastFound = found;
    return found;
}

void OpalFunctionDecoder::unregisterFunction(const std::string& name) {
    const auto found = functionMap.find(name);
    if (found != functionMap.end()) {
        retireEntry(found);
        return;
    }
    const FunctionMap::value_type* offered = lookUp(name);
    if (!offered) return;
    // The shared entry itself is untouched and other decoders still offer it. lookUp() does not
    // return hidden functions, so each is listed once. Removing an own function that replaced it
    // does not bring it back.
    hiddenKindFunctions.push_back(offered);
    if (offered == lastFound) lastFound = nullptr;
}

bool OpalFunctionDecoder::hasFunction(const std::string& name) const {
    // Leaves lastFound alone, so probing for a free callback name does not displace the function
    // remembered for deliveries.
    return lookUp(name) != nullptr;
}

void OpalFunctionDecoder::forwardResponsesTo(OpalInterface* handler) {
    responseHandler = handler;
}

void OpalFunctionDecoder::setOpalInterface(OpalInterface* sender) {
    opalInterface = sender;
}

void OpalFunctionDecoder::opalHandleMessage(const uint64_t* message) {
    opalHandleDelivery(message, nullptr);
}

void OpalFunctionDecoder::opalHandleDelivery(const uint64_t* message, const OpalRequestOrigin* origin) {
    const unsigned type = topByte(message[0]);
    // Only the top byte of the first word decides the route; whatever is neither a request nor a
    // notification is treated as a response.
    if (type == topByte(kRequestHeader) || type == topByte(kNotificationHeader)) {
        opalHandleRequest(message, origin);
    } else {
        opalHandleResponse(message);
    }
}

void OpalFunctionDecoder::opalHandleResponse(const uint64_t* message) {
    if (!responseHandler) {
        throw OpalInternalError(
            "OpalFunctionDecoder::opalHandleResponse() called but no local response handler was set "
            "(forwardResponsesTo() was not called)");
    }
    responseHandler->opalHandleMessage(message);
}

void OpalFunctionDecoder::opalHandleRequest(const uint64_t* message, const OpalRequestOrigin* origin) {
    // Throws E_malformatted_request for a message that is no readable request.
    OpalReceivedRequest request(message, origin);
    // The request is built before this point, so an unreadable message throws to the caller, while
    // a failure from here on, including an unknown name or a bad argument, is answered.
    try {
        const FunctionMap::value_type* found = findFunction(request.getMethodNameView());
        if (!found) {
            // A host interface the instance does not hold is refused as the
            // instance's own interface function refuses it.
            if (startsWith(request.getMethodName(), "instance_getCppInterface"))
                throw OpalErrorExceptionString(E_function_not_supported_by_instance,
                                               "instance does not support this function", std::string());
            throw OpalErrorExceptionString(
                E_function_not_supported_by_instance,
                "OpalFunctionDecoder::opalHandleRequest(): Function '" + request.getMethodName() +
                    "' not supported by instance instId=" + std::to_string(message[2]),
                std::string());
        }
        FunctionMapEntry& entry = *found->second;
        if (checkUnsupportedArguments) checkArguments(entry, request);
        // Keeps an own entry alive while the call runs, also when a nested
        // delivery removes it from the map.
        struct ActiveCall {
            explicit ActiveCall(FunctionMapEntry* e) : entry(e) {
                if (entry) ++entry->activeCalls_;
            }
            ~ActiveCall() {
                // With a nested call of the same entry the count goes 1, 2, 1, 0. Only the
                // outermost call reaches zero and deletes an entry that was removed meanwhile.
                if (entry && --entry->activeCalls_ == 0 && entry->removed_) delete entry;
            }
            FunctionMapEntry* entry;
        } active(entry.shared_ ? nullptr : &entry);
        // Kept for the length of the call and built from the request's origin, in the same way as
        // in resume().
        const OpalServing serving(OpalServing::of(origin));
        entry.call(*this, request);
    } catch (const OpalErrorException& failure) {
        // The locals of the try block are already destroyed here and a removed entry may be
        // deleted, so the answer is made from the request alone.
        answerFailure(request, failure);
    }
}

void OpalFunctionDecoder::resume(const OpalHeldRequest& held,
                                 const std::function<void(OpalReceivedRequest&)>& body) {
    // Carries on a request that was held back earlier. Its function is not looked up again, so
    // this works even if the name has been unregistered, and errors are answered as in a direct
    // call.
    OpalReceivedRequest request = held.open();
    const OpalServing serving(OpalServing::of(request.origin()));
    try {
        body(request);
    } catch (const OpalErrorException& failure) {
        answerFailure(request, failure);
    }
}

void OpalFunctionDecoder::answerFailure(OpalReceivedRequest& request, const OpalErrorException& failure) {
    // A notification expects no answer, and without an interface none can be sent, so the failure
    // can only be logged.
    if (request.isNotification() || !opalInterface) {
        uint64_t held = 0;
        // Asked before the message is converted to text, so failures held back by the rate limit
        // do not pay for the conversion.
        if (!kindLineRate(OpalLineKind::UnansweredFailures).admitFrom(logger->lineSource.writer(), held))
            return;
        std::string call = wordJsonToJsonText(request.getMessage(), Annotated);
        if (call.size() > kLoggedCallBytes)
            call.replace(utf8CutBefore(call, kLoggedCallBytes), std::string::npos, "...");
        logger->error("Caught exception in OpalFunctionDecoder::opalHandleRequest(): %s\nCall was: %s%s\n",
                      quoteString(failure.what(), false).c_str(), call.c_str(), heldBackText(held).c_str());
        return;
    }
    const uint64_t* response;
    try {
        response = request.setErrorResponse(failure.getErrorCode(), failure.getMessage(), failure.getData());
    } catch (const OpalErrorException&) {
        // A data text that is no JSON: the answer goes without data.
        response = request.setErrorResponse(failure.getErrorCode(), failure.getMessage(), std::string());
    }
    opalInterface->opalHandleMessage(response);
}

void adoptEncodedRequest(OpalOutgoingRequest& request, const std::vector<uint64_t>* words) {
    // Buffer and writer are reset first, so a request that held something else ends up empty when
    // the words are refused below.
    request.messageBuffer.clear();
    request.requestWriter = OpalWordJsonRequestWriter();
    if (!words || words->size() < 6) return;
    const unsigned type = topByte((*words)[0]);
    if (type != topByte(kRequestHeader) && type != topByte(kNotificationHeader)) return;
    // Word index of the value after the one at word 3. If that one takes two words, this gives 5,
    // the last index of the shortest message accepted above.
    const size_t params = 3 + getWordJsonValueSize((*words)[3]);
    request.messageBuffer.append(words->data(), words->size());
    // The writer now refers to the request's own copy of the words and not to the caller's vector,
    // so further params are added to that copy.
    request.requestWriter.writer = &request.messageBuffer;
    request.requestWriter.params = OpalWordJsonObjectWriter(&request.messageBuffer, params);
    request.requestWriter.notification = type == topByte(kNotificationHeader);
}

}  // namespace r0main
}  // namespace opal
