// Enabled events: a generated "ec_" function and an event stream per
// selected event source, the dispatch of event calls to the client's
// callback, and their removal.

#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

namespace {

const char kEnabledEventOwner[] = "OpalInstance";
const char kSimPhasePrefix[] = "OPAL_SIM_PHASE_";
constexpr uint64_t kOwnInstance = ~uint64_t{0};

struct CallbackArgument {
    const char* name;
    const char* type;
    bool optional;
    const char* description;
};

const CallbackArgument kCallbackArguments[] = {
    {"instId", "NumberU64", false, "Target instance id."},
    {"esId", "NumberU64", false, "Event stream id."},
    {"fields", "Object", false, "Object which contains the names and values of event source fields."},
    {"time", "NumberU64", false, "Simulation time timestamp of the event."},
    {"sInstId", "NumberU64", false, "Source instId: Instance which generated and sent this event."},
    {"syncEc", "Boolean", true, "Synchronous callback behaviour."},
};

// The description registered with every generated callback name, in the
// relaxed JSON notation.
const std::string& callbackFunctionInfo() {
    static const std::string info = [] {
        std::string text =
            "{description:'Callback used for all events which are enabled through enableEvent().',args:{\n";
        for (const CallbackArgument& argument : kCallbackArguments) {
            text += std::string("  ") + argument.name + ":{type:'" + argument.type + "'," +
                    (argument.optional ? "optional:true," : "") + "description:'" + argument.description +
                    "'},\n";
        }
        return text + "},retval:{type:'Null'}}";
    }();
    return info;
}

// "ec_i<instId><source>", or with the first free number appended.
std::string freeCallbackName(const OpalFunctionDecoder& decoder, uint64_t instId, const std::string& source) {
    const std::string base = "ec_i" + std::to_string(instId) + source;
    if (!decoder.hasFunction(base)) return base;
    for (uint64_t suffix = 0;; ++suffix) {
        std::string name = base + std::to_string(suffix);
        if (!decoder.hasFunction(name)) return name;
    }
}

}  // namespace

void OpalInstance::enableEvent(const std::string& spec, EnabledEventCallback callback, bool syncEc) {
    // The instance's own streams, also when a debugger's request needs them.
    const OpalProgramWork program(nullptr);
    std::vector<EventStreamInfo> records;
    parseEventSpec(spec, records, 0);
    if (records.empty()) {
        throw OpalErrorExceptionString(E_unknown_event_source,
                                       "The event spec '" + spec + "' did not match any event source.",
                                       std::string());
    }
    for (EventStreamInfo& record : records) {
        const std::string name =
            freeCallbackName(functionDecoder, record.evSrcInfo.instId, record.evSrcInfo.name);
        functionDecoder.registerFunction(this, name, &OpalInstance::dispatchEnabledEvent,
                                         callbackFunctionInfo(), kEnabledEventOwner);
        record.ecFunc = name;
        record.syncEc = record.syncEc || syncEc;

        OpalEventStreamCreateArgs args;
        args.evSrcId = record.evSrcId;
        // The record keeps all ones; the stream is told this instance's id.
        args.ecInstId = record.ecInstId == kOwnInstance ? getInstId() : record.ecInstId;
        args.fields = record.hasFields ? &record.fields : nullptr;
        args.ecFunc = name;
        args.counter = record.counter;
        args.startVal = record.startVal;
        args.counterMode = record.hasCounterMode ? &record.counterMode : nullptr;
        args.disable = record.disable;
        args.stop = record.stop;
        args.syncEc = record.syncEc;
        args.options = record.options.empty() ? nullptr : &record.options;
        throwingCaller.eventStream_create(record.instId, record.esId, args);

        EnabledEvent& entry = enabledEvents[name];
        entry.info = record;
        if (startsWith(record.evSrcInfo.name, kSimPhasePrefix)) {
            // A phase change may change the instances and what they offer.
            entry.callback = [this, callback](const EventStreamInfo& info, OpalReceivedRequest& request) {
                clearCachedInstanceData();
                callback(info, request);
            };
        } else {
            entry.callback = callback;
        }
    }
}

void OpalInstance::enableEvent(const std::string& spec, std::function<void()> callback, bool syncEc) {
    enableEvent(
        spec, [callback](const EventStreamInfo&, OpalReceivedRequest&) { callback(); }, syncEc);
}

void OpalInstance::disableEvent(const std::string& spec) {
    const OpalProgramWork program(nullptr);
    std::vector<EventStreamInfo> records;
    parseEventSpec(spec, records, 0);
    for (const EventStreamInfo& record : records) {
        // Names first: deliveries while a destroy waits may change the table.
        std::vector<std::string> names;
        for (const auto& entry : enabledEvents) {
            if (entry.second.info.instId == record.instId && entry.second.info.evSrcId == record.evSrcId) {
                names.push_back(entry.first);
            }
        }
        for (const std::string& name : names) {
            const auto found = enabledEvents.find(name);
            if (found == enabledEvents.end()) continue;
            const uint64_t target = found->second.info.instId;
            const uint64_t esId = found->second.info.esId;
            // Each entry is finished as its destroy is answered, also by an
            // error: its stream is taken to be gone, and a repeated call goes
            // on with the entries after it.
            const auto finish = [this, &name] {
                functionDecoder.unregisterFunction(name);
                enabledEvents.erase(name);
            };
            try {
                throwingCaller.eventStream_destroy(target, esId);
            } catch (...) {
                finish();
                throw;
            }
            finish();
        }
    }
}

void OpalInstance::dispatchEnabledEvent(OpalReceivedRequest& request) {
    const auto found = enabledEvents.find(request.getMethodName());
    if (found == enabledEvents.end()) {
        // Only between registering a name and making its entry.
        if (request.isNotification()) return;
        throw OpalErrorExceptionString(E_unknown_event_stream_id,
                                       "No event stream is enabled for this callback function.",
                                       std::string());
    }
    // A copy: the callback may disable its own stream.
    const EnabledEvent entry = found->second;
    try {
        entry.callback(entry.info, request);
    } catch (const std::exception& failure) {
        std::cout << "Exception caught in event callback for " << entry.info.evSrcInfo.instName << "."
                  << entry.info.evSrcInfo.name << ": " << failure.what() << "\n"
                  << "Call was: " << wordJsonToJsonText(request.getMessage(), Annotated) << "\n";
        if (request.isNotification()) return;
        throw;
    }
    if (request.isNotification() || !sendInterface) return;
    if (request.getResponse().size() == 0) request.setOkResponse();
    request.finishResponse(*sendInterface);
}

}  // namespace r0main
}  // namespace opal
