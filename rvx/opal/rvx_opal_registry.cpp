/*
 * Gives instances their ids and keeps the indices by id, name and channel, and the taken name
 * suffixes, in step under one mutex. Requests come in through the global instance's decoder. A
 * registration checks the name, binds a route in the router, records the instance and sends the
 * answer to the channel named in the request. An unregistration answers first, then takes away the
 * route and the entry. The listener is told last and without the lock.
 */
#include "rvx/opal/rvx_opal_registry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_instance_info_writer.h"
#include "opal/records/opal_record_codec.h"
#include "rvx/opal/rvx_opal_router.h"

namespace rvx {

using opal::r0main::E_instance_already_registered;
using opal::r0main::E_internal_error;
using opal::r0main::E_invalid_instName;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::E_unsupported_argument_name;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::InstanceInfo;
using opal::r0main::OpalErrorException;
using opal::r0main::OpalErrorExceptionString;
using opal::r0main::OpalInterface;
using opal::r0main::OpalPreEncodedKey;
using opal::r0main::OpalReceivedRequest;

namespace {

constexpr OpalPreEncodedKey kRegistryInstNameKey("instName");
constexpr OpalPreEncodedKey kRegistryChannelIdKey("channelId");
constexpr OpalPreEncodedKey kRegistryUniquifyKey("uniquify");
constexpr OpalPreEncodedKey kRegistryAInstIdKey("aInstId");
constexpr OpalPreEncodedKey kRegistryPrefixKey("prefix");
constexpr OpalPreEncodedKey kRegistryGetPropertiesKey("getProperties");

// Applies to the name as requested, in bytes: a suffix that assign appends comes after this check.
constexpr size_t kMaxInstNameLength = 1024;
// Said in the exception the decoder logs, since a notification has no requester to read it.
constexpr const char* kRegisterByRequestText =
    "An instance registers by request: a notification gets no answer, and with it no instance id.";

constexpr const char* kRegisterInstanceInfo = R"({
  "description": "Registers an instance under a name on the channel its connection gave it, and assigns it an instance id. The answer goes to that channel; a notification registers nothing.",
  "args": {
    "instId": {"description": "Target instance id (0).", "type": "NumberU64"},
    "instName": {"description": "Hierarchical name of the instance: 1 to 1024 bytes, none below 0x20.", "type": "String"},
    "channelId": {"description": "Channel of the registering instance.", "type": "NumberU64"},
    "uniquify": {"description": "Append \"_1\", \"_2\" and so on (the first that is free) to a name already in use instead of refusing it.", "type": "Boolean", "optional": true}
  },
  "errors": ["E_unknown_instance_id", "E_invalid_instName", "E_instance_already_registered", "E_unsupported_argument_value"],
  "retval": {"description": "The instance id and the name the instance was registered under.", "type": "InstanceInfo"}
})";

constexpr const char* kUnregisterInstanceInfo = R"({
  "description": "Unregisters an instance; its id is not given again. Instances 0 and 1 cannot be unregistered.",
  "args": {
    "instId": {"description": "Target instance id (0).", "type": "NumberU64"},
    "aInstId": {"description": "Instance id of the instance to unregister.", "type": "NumberU64"}
  },
  "errors": ["E_unknown_instance_id", "E_unsupported_argument_value"],
  "retval": {"description": "Nothing.", "type": "Null"}
})";

constexpr const char* kGetListInfo = R"({
  "description": "Lists the registered instances in instance id order, this instance included. Properties are not listed: ask each instance with instance_getProperties.",
  "args": {
    "instId": {"description": "Target instance id (0).", "type": "NumberU64"},
    "prefix": {"description": "Only instances whose names begin with this text.", "type": "String", "optional": true}
  },
  "errors": ["E_unknown_instance_id", "E_unsupported_argument_name"],
  "retval": {"description": "The instances, without properties.", "type": "InstanceInfo[]"}
})";

// Hands a response to one channel, whatever its words say.
class RegistryChannelSink : public OpalInterface {
public:
    RegistryChannelSink(OpalRouter& router, uint64_t channelId) : router_(router), channelId_(channelId) {}
    void opalHandleMessage(const uint64_t* message) override {
        router_.deliverToChannel(channelId_, message);
    }

private:
    OpalRouter& router_;
    uint64_t channelId_;
};

// Where this is thrown decides who hears of it: inside the try block of
// instanceRegistry_registerInstance it becomes the answer to the registering channel, elsewhere it
// leaves the handler and is the decoder's to deal with.
[[noreturn]] void refuse(opal::r0main::OpalErrorCode code, const std::string& message) {
    throw OpalErrorExceptionString(code, message, std::string());
}

bool isValidInstName(const std::string& name) {
    if (name.empty() || name.size() > kMaxInstNameLength) return false;
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative and count as below 0x20. A tab (0x09) is refused, 0x7F passes.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

// The functions are registered with this object's address, so the decoder must not dispatch to
// them once the registry has gone. The router's destructor therefore frees the global instance
// first.
OpalInstanceRegistry::OpalInstanceRegistry(OpalRouter& router, opal::r0main::OpalInstance& global)
    : router_(router), global_(global) {
    auto& decoder = global.functionDecoder;
    decoder.registerFunction(this, "instanceRegistry_registerInstance",
                             &OpalInstanceRegistry::instanceRegistry_registerInstance, kRegisterInstanceInfo,
                             "OpalInstanceRegistry");
    decoder.registerFunction(this, "instanceRegistry_unregisterInstance",
                             &OpalInstanceRegistry::instanceRegistry_unregisterInstance,
                             kUnregisterInstanceInfo, "OpalInstanceRegistry");
    decoder.registerFunction(this, "instanceRegistry_getList",
                             &OpalInstanceRegistry::instanceRegistry_getList, kGetListInfo,
                             "OpalInstanceRegistry");
}

// Bypasses the name checks, the route, the id counter and the listener. The caller must pass an
// unused name and an id below 2, as nextId_ starts there.
void OpalInstanceRegistry::addFixed(uint64_t instId, const std::string& name, uint64_t channelId) {
    std::lock_guard<std::mutex> lock(mutex_);
    record(instId, name, channelId);
}

// The name must be free: byName_ would otherwise point to the new id while the old entry stayed in
// byId_, and forgetting either would remove the name for both.
void OpalInstanceRegistry::record(uint64_t instId, const std::string& name, uint64_t channelId) {
    byId_[instId] = Entry{name, channelId};
    byName_[name] = instId;
    // Equal keys keep their insertion order in a multimap. As ids are given in rising order, that
    // is also id order within the channel.
    byChannel_.emplace(channelId, instId);
    suffixes_.add(name);
}

// The instance must be registered, as the iterator is used unchecked. Its entry is erased last,
// because the other indices are reached through the channel and the name it holds.
void OpalInstanceRegistry::forget(uint64_t instId) {
    const auto entry = byId_.find(instId);
    const auto [first, last] = byChannel_.equal_range(entry->second.channelId);
    // Only the pair of this instance goes. Erasing by channel would also drop the other instances
    // of a peer, which can have several on one channel.
    byChannel_.erase(
        std::find_if(first, last, [instId](const auto& bound) { return bound.second == instId; }));
    suffixes_.remove(entry->second.name);
    byName_.erase(entry->second.name);
    byId_.erase(entry);
}

// Forgets one instance for each call, the first recorded on the channel. That suffices for a
// channel of this process, as bindRoute gives such a channel one route at most.
void OpalInstanceRegistry::removeByChannel(uint64_t channelId) {
    uint64_t instId = 0;
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto bound = byChannel_.lower_bound(channelId);
        if (bound == byChannel_.end() || bound->first != channelId) return;
        instId = bound->second;
        // Copied before forget destroys the entry, for the listener is told after the lock is
        // released.
        name = byId_.at(instId).name;
        forget(instId);
    }
    tellListener(&OpalRegistryListener::instanceRemoved, instId, name);
}

bool OpalInstanceRegistry::isRegistered(uint64_t instId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byId_.count(instId) != 0;
}

// Returns a copy, which stays valid when another thread removes the instance after the lock is
// released.
std::string OpalInstanceRegistry::nameOf(uint64_t instId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = byId_.find(instId);
    return found == byId_.end() ? std::string() : found->second.name;
}

void OpalInstanceRegistry::tellListener(void (OpalRegistryListener::*change)(uint64_t, const std::string&),
                                        uint64_t instId, const std::string& name) {
    // The pointer is loaded once, so that the test and the call see the same listener even if
    // setListener runs in between. As mutex_ is not held, a listener may call back into the
    // registry.
    if (OpalRegistryListener* listener = listener_.load()) (listener->*change)(instId, name);
}

void OpalInstanceRegistry::instanceRegistry_registerInstance(OpalReceivedRequest& request) {
    // The answer is the one way the requester learns its id, and a
    // notification is never answered: it registers nothing, and the decoder
    // logs the refusal.
    if (request.isNotification()) refuse(E_unsupported_argument_value, kRegisterByRequestText);
    // Read first: without it the answer cannot reach the requester, which has
    // no instId yet; the decoder then answers by the request's words.
    uint64_t channelId = 0;
    request.getMandatoryArgU64(kRegistryChannelIdKey, channelId);
    // A connection binds instances to its own channel alone, also through a
    // call the program passes on for it.
    if (request.forConnection() && channelId != request.owner())
        refuse(E_unsupported_argument_value, "A connection registers instances on its own channel only.");
    // Refusals thrown from here on are caught and answered on the channel. Those thrown above
    // leave the handler, as no channel was accepted yet to answer on.
    RegistryChannelSink requester(router_, channelId);
    InstanceInfo info;
    bool added = false;
    try {
        bool uniquify = false;
        request.getMandatoryArg(kRegistryInstNameKey, info.instName);
        request.getArgBool(kRegistryUniquifyKey, uniquify);
        if (!isValidInstName(info.instName))
            refuse(E_invalid_instName, "Invalid instance name '" + info.instName + "'.");
        assign(info, channelId, uniquify);
        // Written after assign, which may have changed the name: the answer tells the requester
        // the name it really got.
        writeInstanceInfo(request.beginResponse(), info);
        added = true;
    } catch (const OpalErrorException& refusal) {
        request.setErrorResponse(refusal.getErrorCode(), refusal.getMessage(), refusal.getData());
    }
    request.finishResponse(requester);
    // The flag is set only after the id was assigned and the answer written, so a refused
    // registration is not announced.
    if (added) tellListener(&OpalRegistryListener::instanceAdded, info.instId, info.instName);
}

// The lock is held from the name check until the entry is recorded; otherwise two threads could
// both find the same name free.
void OpalInstanceRegistry::assign(InstanceInfo& info, uint64_t channelId, bool uniquify) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (byName_.count(info.instName)) {
        if (!uniquify)
            refuse(E_instance_already_registered,
                   "Instance name '" + info.instName + "' is already registered.");
        // With "cpu", "cpu_1" and "cpu_3" taken, a request for "cpu" gets "cpu_2". A request for
        // "cpu_1" gets "cpu_1_1", as the whole requested name is the base.
        info.instName = suffixes_.firstFree(info.instName);
    }
    if (nextId_ >= kIdLimit) refuse(E_internal_error, "No instance id left.");
    // Takes the router's lock while the registry's is held. The router must therefore call the
    // registry without its own lock, as unregisterChannel does, or two threads could deadlock. A
    // failed bind leaves the id counter and the indices as they were.
    if (!router_.bindRoute(channelId, nextId_))
        refuse(E_unsupported_argument_value,
               "Channel " + std::to_string(channelId) + " is unknown or already holds an instance.");
    info.instId = nextId_++;
    record(info.instId, info.instName, channelId);
}

void OpalInstanceRegistry::instanceRegistry_unregisterInstance(OpalReceivedRequest& request) {
    uint64_t instId = 0;
    request.getMandatoryArgU64(kRegistryAInstIdKey, instId);
    if (instId <= 1) refuse(E_unsupported_argument_value, "Instances 0 and 1 cannot be unregistered.");
    // A connection unregisters only its own instances: another's is as
    // unknown to it as none.
    if (!request.isCallersInstance(instId)) refuse(E_unknown_instance_id, "Unknown instance id");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked here to refuse an unknown id, and looked up again below, because the lock is
        // given up while the answer is sent and the route removed.
        if (!byId_.count(instId)) refuse(E_unknown_instance_id, "Unknown instance id");
    }
    // Answered while the route stands: the requester may be the instance leaving.
    request.setOkResponse();
    request.finishResponse(*global_.sendInterface);
    // Called without mutex_, because it can send out answers for requests the instance still owed,
    // and those may run handlers.
    router_.unbindRoute(instId);
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto entry = byId_.find(instId);
        // The channel's removal on another thread may have forgotten the instance since the first
        // check. removeByChannel then tells the listener, so nothing is left to do here.
        if (entry == byId_.end()) return;
        name = entry->second.name;
        forget(instId);
    }
    tellListener(&OpalRegistryListener::instanceRemoved, instId, name);
}

void OpalInstanceRegistry::instanceRegistry_getList(OpalReceivedRequest& request) {
    opal::r0main::OpalValue ignored;
    if (request.getParams().getOptionalValue(kRegistryGetPropertiesKey, ignored)) {
        OpalErrorExceptionString refusal(E_unsupported_argument_name, "Unsupported argument", std::string());
        refusal.setMemberKeyContext(kRegistryGetPropertiesKey);
        throw refusal;
    }
    std::string prefix;
    request.getArgString(kRegistryPrefixKey, prefix);
    // Copied under the lock and written after it, so that building a long answer does not hold up
    // registrations. The walk over byId_ gives the promised id order.
    std::vector<InstanceInfo> listed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : byId_)
            if (opal::r0main::startsWith(entry.second.name, prefix))
                listed.push_back(InstanceInfo{entry.first, entry.second.name, {}});
    }
    opal::r0main::writeRecordArray(request.beginResponse(), listed, opal::r0main::writeInstanceInfo);
    request.finishResponse(*global_.sendInterface);
}

}  // namespace rvx
