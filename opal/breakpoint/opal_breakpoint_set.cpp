// breakpoint_set: the arguments by type, the action, the declared
// conditions and the interception check, then the id and the set delegate.
#include <algorithm>
#include <sstream>

#include "opal/breakpoint/opal_breakpoint_keys.h"
#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace breakpointkeys;

namespace {

// Reads an optional argument of any type with read; whether it was present.
template <class T, class Read>
bool getOptionalArgWith(OpalReceivedRequest& request, const OpalPreEncodedKey& key, T& out, Read read) {
    // Presence is tested first so that an absent argument leaves out at its default. A present one
    // takes the mandatory path, so a malformed value is treated as it would be for a required
    // argument.
    if (!request.getParams().findMember(key)) return false;
    request.getMandatoryArgWith(key, out, read);
    return true;
}

// The value types a condition can take, by the names a condition declares.
bool matchesConditionType(const OpalValue& value, const std::string& type) {
    // Arrays, objects and other kinds of value match no condition. No conversion is tried: a value
    // held as NumberU64 fails a condition declared as NumberS64, even if the number would fit.
    switch (value.getType()) {
        case OpalValue::Boolean:
        case OpalValue::NumberU64:
        case OpalValue::NumberS64:
        case OpalValue::NumberDouble:
        case OpalValue::String:
            return type == OpalValue::typeName(value.getType());
        default:
            return false;
    }
}

// An error data Object of string members, each text written as a JSON
// string, so that any name gives readable JSON with these members only.
std::string conditionErrorData(std::initializer_list<std::pair<const char*, const std::string*>> members) {
    std::ostringstream out;
    // The separator opens the object at the first member and is a comma from then on: name "hits"
    // with expectedType "Boolean" gives {"name":"hits","expectedType":"Boolean"}. An empty list
    // would give a lone closing brace, so callers pass at least one member.
    const char* separator = "{";
    for (const auto& [name, text] : members) {
        out << separator << '"' << name << "\":";
        writeJsonString(out, text->data(), text->size(), true);
        separator = ",";
    }
    out << '}';
    return out.str();
}

// Sends the response itself, so the caller must return at once and not answer again. Used in place
// of answerError because the error carries data naming the condition.
void answerConditionError(OpalInstance& instance, OpalReceivedRequest& request, const char* message,
                          const std::string& data) {
    request.setErrorResponse(E_invalid_breakpoint_condition, message, data);
    sendResponse(instance, request);
}

}  // namespace

// Needs info.type filled in already, and branches on it. Members that belong to other types keep
// the defaults of BreakpointInfo, and arguments of other types are not looked at.
bool OpalInstanceBreakpoint::readTypeArguments(OpalReceivedRequest& request, BreakpointInfo& info) {
    const std::string& type = info.type;
    if (type == "code" || type == "data") {
        request.getMandatoryArgU64(kAddress, info.address);
        request.getMandatoryArgU64(kSpaceId, info.spaceId);
        // Optional: without it size stays 0, which means the address alone.
        request.getArgU64(kSize, info.size);
    } else if (type == "register") {
        request.getMandatoryArgU64(kRscId, info.rscId);
    } else if (type == "opcode") {
        // The whole record is passed as the output so that one reader can fill the three opcode
        // members. All three are required.
        request.getMandatoryArgWith(kOpcodeInfo, info, [](OpalWordJsonReader& reader, BreakpointInfo& out) {
            OpalWordJsonObjectReader opcode = reader.beginObject();
            opcode.getMandatoryU64(kPattern, out.pattern);
            opcode.getMandatoryU64(kMask, out.mask);
            opcode.getMandatoryString(kInstructionSet, out.instructionSet);
        });
    } else {
        answerError(*instance_, request, E_unsupported_breakpoint_type,
                    "Breakpoint type must be one of: code, data, register or opcode");
        return false;
    }
    // For code and opcode the argument is not read at all, so an odd rwMode there is no error. An
    // explicit empty string is accepted and equals not giving one.
    if ((type == "data" || type == "register") && request.getArgString(kRwMode, info.rwMode)) {
        const std::string& mode = info.rwMode;
        if (mode != "r" && mode != "w" && mode != "rw" && !mode.empty()) {
            answerError(*instance_, request, E_invalid_rwMode, "The rwMode must be one of: r, w, rw or \"\"");
            return false;
        }
    }
    request.getArgBool(kDontStop, info.dontStop);
    request.getArgBool(kNoCallback, info.noCallback);
    return true;
}

bool OpalInstanceBreakpoint::readAction(OpalReceivedRequest& request, BreakpointAction& action,
                                        bool& hasAction) {
    hasAction = getOptionalArgWith(
        request, kAction, action,
        [](OpalWordJsonReader& reader, BreakpointAction& out) { readBreakpointAction(reader, out, 0); });
    // rfind with position 0 can match only at the very start, so this is a prefix test:
    // "eventStream_x" gives 0 and passes, "my_eventStream_x" gives npos and is refused.
    if (hasAction && action.action.rfind(kActionPrefix, 0) != 0) {
        answerError(*instance_, request, E_unsupported_argument_combination,
                    "The action must be eventStream_*");
        return false;
    }
    // It will act on that stream for the caller: one the caller may touch.
    if (hasAction && !(events_ && events_->holdsStreamFor(request, action.esId))) {
        answerError(*instance_, request, E_unsupported_argument_combination,
                    "The action's esId must name an event stream of the caller on this instance");
        return false;
    }
    return true;
}

// The conditions are a sorted map, so with several bad ones the answer names the first in name
// order, not in the order the client sent them. Each is checked for its name, then its value type,
// then the breakpoint type.
bool OpalInstanceBreakpoint::checkConditions(OpalReceivedRequest& request, const BreakpointInfo& info) {
    for (const auto& [name, value] : info.conditions) {
        const BreakpointConditionInfo* declared = nullptr;
        // The first declaration of a name wins; a later one with the same name is never consulted.
        for (const BreakpointConditionInfo& condition : conditionInfos_) {
            if (condition.name == name) {
                declared = &condition;
                break;
            }
        }
        if (!declared) {
            answerConditionError(*instance_, request, "Invalid breakpoint condition",
                                 conditionErrorData({{"name", &name}}));
            return false;
        }
        if (!matchesConditionType(value, declared->type)) {
            answerConditionError(*instance_, request, "Breakpoint condition has invalid type",
                                 conditionErrorData({{"name", &name}, {"expectedType", &declared->type}}));
            return false;
        }
        const std::vector<std::string>& types = declared->bptTypes;
        // An empty list means that the condition applies to every breakpoint type.
        if (!types.empty() && std::find(types.begin(), types.end(), info.type) == types.end()) {
            answerConditionError(*instance_, request,
                                 "Breakpoint condition is not valid for this breakpoint type",
                                 conditionErrorData({{"name", &name}, {"bptType", &info.type}}));
            return false;
        }
    }
    return true;
}

bool OpalInstanceBreakpoint::checkInterception(OpalReceivedRequest& request, const BreakpointInfo& info) {
    // Without interception the callback is not checked, so a zero or foreign address in the record
    // passes here.
    if (!info.interception) return true;
    if (info.callback == 0) {
        answerError(*instance_, request, E_error_setting_breakpoint,
                    "Intercept callback is nullptr when interception is enabled");
        return false;
    }
    // A peer over a socket chooses its own properties, "pid" among them: the
    // simulator never calls an address that such a peer names, directly or
    // through a call the program passes on for it.
    bool sameProcess = !request.forConnection();
    // The pid comparison can only turn a yes into a no. For a request made on behalf of a
    // connection it is skipped, and the refusal stands whatever pid the caller's instance shows.
    if (sameProcess) {
        const InstanceInfo& caller = instance_->getInstanceInfo(info.instId);
        const auto pid = caller.properties.find("pid");
        sameProcess =
            pid == caller.properties.end() || pid->second.toU64() == static_cast<uint64_t>(getProcessId());
    }
    if (!sameProcess) {
        answerError(*instance_, request, E_error_setting_breakpoint,
                    "Intercept feature is not supported for out-of-process request");
    }
    return sameProcess;
}

bool OpalInstanceBreakpoint::takeShare(OpalReceivedRequest& request, OpalConnectionBudget::Share& share) {
    // A debugger in another process owns its breakpoints by its instance,
    // which a notification does not name.
    if (request.namesNoCaller()) {
        answerError(*instance_, request, E_error_setting_breakpoint,
                    "a connection sets breakpoints by request");
        return false;
    }
    // What the request said is what the breakpoint keeps, at most.
    const size_t bytes =
        sizeof(BreakpointInfo) + (request.getMessage()[0] & wordjson::kLow48) * sizeof(uint64_t);
    OpalConnectionBudget::Refusal refusal;
    // The size charged is the record plus the whole request: the low 48 bits of the message's
    // first word count 64-bit words, so a message of 20 words adds 160 bytes. This is an upper
    // bound, as not every argument is kept.
    if (takeForOrigin(request.origin(), bytes, share, refusal)) return true;
    const std::string message = "breakpoint: " + budgetBoundText(refusal);
    answerError(*instance_, request, E_error_setting_breakpoint, message.c_str());
    return false;
}

// Everything is read and checked into a local record before the table changes, so a refusal up to
// that point leaves nothing to undo. A helper that returns false has already sent the answer,
// hence the bare returns.
void OpalInstanceBreakpoint::breakpoint_set(OpalReceivedRequest& request) {
    BreakpointInfo info;
    request.getMandatoryArg(kType, info.type);
    // The upper half of a request id is the calling instance: id 0x0000000500000007 gives instance
    // 5. A notification is filed under 0 instead.
    info.instId = request.isNotification() ? 0 : request.getRequestId() >> 32;
    info.owner = request.owner();
    if (!readTypeArguments(request, info)) return;
    BreakpointAction action;
    bool hasAction = false;
    if (!readAction(request, action, hasAction)) return;
    request.getArgMap(kConditions, info.conditions);
    if (!checkConditions(request, info)) return;
    // The result is not needed: without the argument, interception stays false and the check below
    // passes.
    getOptionalArgWith(request, kInterceptionParams, info,
                       [](OpalWordJsonReader& reader, BreakpointInfo& out) {
                           OpalWordJsonObjectReader params = reader.beginObject();
                           // When the object is given, all three members must be in it, even if
                           // interception is false.
                           if (!params.findMember(kInterception)) throw OpalErrorUnknownMember(kInterception);
                           params.getReader().readBool(out.interception);
                           params.getMandatoryU64(kCallback, out.callback);
                           params.getMandatoryU64(kUserData, out.userData);
                       });
    if (!checkInterception(request, info)) return;
    OpalConnectionBudget::Share share;
    if (!takeShare(request, share)) return;
    // Set for its instance, which may have left while the request waited.
    if (!registryCallbackAdded_) subscribeInstanceRegistryChanged();
    if (!instance_->holdsWatchedInstance(request, info.instId)) {
        answerError(*instance_, request, E_error_setting_breakpoint, "the setting instance has gone");
        return;
    }

    // A new id is the next index unless a freed one waits. With three slots and 0 then 2 freed,
    // the next three sets get 2, 0 and 3.
    uint64_t bptId = breakpoints_.size();
    if (!freeIds_.empty()) {
        bptId = freeIds_.back();
        freeIds_.pop_back();
    } else {
        breakpoints_.emplace_back();
    }
    info.bptId = bptId;
    // Stored before the delegate runs, so that the component can already find the id with
    // getBreakpointInfo during the call.
    breakpoints_[bptId] = info;
    // The delegate gets the local record, not the table's. Its changes therefore do not count
    // until they are copied back below, and growth of the table during the call cannot invalidate
    // its reference.
    const OpalErrorCode code = setDelegate_(info);
    if (code != E_ok) {
        // freeSlot is not needed here: setBy_, actions_ and shares_ are filled only after success,
        // so the slot and its id are all there is to take back.
        freeIds_.push_back(bptId);
        breakpoints_[bptId].bptId = BreakpointInfo::kNone;
        answerError(*instance_, request, code, "Fail to set the breakpoint");
        return;
    }
    // Undoes any change the delegate made to the id, since a record's bptId must equal its index
    // in the table.
    info.bptId = bptId;
    breakpoints_[bptId] = info;
    setBy_[info.instId].insert(bptId);
    if (hasAction)
        actions_[bptId] = FiledAction{action, request.origin() ? request.origin()->keep() : nullptr};
    // A share that counts against no connection is not filed; freeSlot's erase then simply finds
    // nothing.
    if (share.counted()) shares_[bptId] = std::move(share);
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) { writer.writeU64(bptId); });
}

}  // namespace r0main
}  // namespace opal
