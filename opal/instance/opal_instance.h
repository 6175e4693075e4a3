#pragma once
// A component's identity on the debug-and-trace interface: its connection,
// its registration with the instance registry (instId 0), the decoder of the
// functions it offers, the sender of its own requests, its properties and
// its cache of the other instances.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_caller.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/instance/opal_function_decoder.h"
#include "opal/instance/opal_instance_cache.h"
#include "opal/instance/opal_request_sender.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_event_stream_info.h"
#include "opal/records/opal_instance_info.h"

namespace opal {
namespace r0main {

// The second constructor's settings; the instance name is prefix + "." +
// name, also for an empty prefix.
struct OpalInstanceSettings {
    OpalConnectionInterface* connection = nullptr;
    std::string prefix;
    std::string name;
    uint64_t flags = 0;
};

// The client's callback for the events of an enabled stream: the stream's
// record and the event call, to which it may write the response.
using EnabledEventCallback = std::function<void(const EventStreamInfo&, OpalReceivedRequest&)>;

// One stream of enabledEvents, under its callback function's name.
struct EnabledEvent {
    EventStreamInfo info;
    EnabledEventCallback callback;
};

// The two callers a built request can leave through: the raising channel
// (throwingCaller) and the event channel (reportingCaller).
enum class OpalRequestChannel { Raising, Event };

// Created, registered and destroyed on the thread that builds the component
// tree; its functions run on the thread the router delivers on. Nothing here
// is locked but the pending-request set.
class OpalInstance {
public:
    static constexpr uint64_t FLAG_UNIQUIFY_NAME = 1;
    // A failed registration throws, and throwingCaller becomes the default.
    static constexpr uint64_t FLAG_THROW_ON_ERROR = 2;

    // connection may be null. Registers when connected and instName is not
    // empty; a failed registration's exception leaves the constructor.
    OpalInstance(OpalConnectionInterface* connection, const std::string& instName, uint64_t flags);
    explicit OpalInstance(const OpalInstanceSettings& settings);
    // Unregisters when registered, then gives back a channel still held.
    virtual ~OpalInstance();
    OpalInstance(const OpalInstance&) = delete;
    OpalInstance& operator=(const OpalInstance&) = delete;

    // Connects, or disconnects with null.
    void setConnectionInterface(OpalConnectionInterface* connection);
    // Registering while registered unregisters first.
    OpalErrorCode registerInstance(const std::string& instName, uint64_t flags);
    // E_internal_error when not registered (nothing sent).
    OpalErrorCode unregisterInstance();

    // The instance list, fetched from the registry when empty. Unknown ids
    // throw E_unknown_instance_id "Unknown instance id".
    const InstanceInfo& getInstanceInfo(uint64_t instId);
    const std::vector<InstanceInfo>& getInstanceList();
    std::vector<InstanceInfo> findInstances(const std::string& pattern);
    // Exactly one match, else E_unknown_instance_name.
    InstanceInfo getInstanceInfoByPattern(const std::string& pattern);
    uint64_t getInstanceIdByPattern(const std::string& pattern);
    // Never throws: "framework.GlobalInstance" for 0, "instance.<id>" for
    // others the list does not name.
    std::string getInstanceName(uint64_t instId);
    // From the cache only (empty when unknown): the logger's name lookup.
    std::string getCachedInstanceName(uint64_t instId) const;
    void clearCachedInstanceData();
    // Inserted empty when absent.
    InstanceCache& getInstanceCache(uint64_t instId);

    // The connection's processPendingMessages (wait false); 0 unconnected.
    OpalErrorCode processPendingMessages();
    // Called after a debugger changed the model's state; nothing to do.
    void onModelStateChanged() {}

    // A built request through throwingCaller or reportingCaller.
    bool sendRequest(OpalOutgoingRequest& request, OpalRequestChannel channel = OpalRequestChannel::Raising);
    // throwingCaller's eventStream_destroy.
    OpalErrorCode eventStream_destroy(uint64_t instId, uint64_t esId);

    // Event specs ("help" throws E_help_message with the list of sources).
    // The list receives the resolved records; on an error it stays empty.
    void parseEventSpec(const std::string& spec, std::vector<EventStreamInfo>& list, uint64_t currentInstId);
    // list in: parsed items; out: one record per selected source.
    void resolveEventSpecs(std::vector<EventStreamInfo>& list, uint64_t currentInstId,
                           const std::string& instanceWords);
    // The sources that "event_getEventSources" of each selected instance
    // reports; an instance whose call fails contributes nothing.
    std::vector<EventSourceInfo> collectEventSources(const std::string& instanceWords);
    std::vector<EventStreamInfo> selectEvents(const std::string& spec, uint64_t currentInstId);

    // Enabling events: one "ec_" function and one stream per selected source.
    void enableEvent(const std::string& spec, EnabledEventCallback callback, bool syncEc);
    void enableEvent(const std::string& spec, std::function<void()> callback, bool syncEc);
    // Destroys the streams of the spec's sources; each entry leaves the table
    // as its destroy is answered, so a failed call can be repeated.
    void disableEvent(const std::string& spec);
    // The handler of every "ec_" function.
    void dispatchEnabledEvent(OpalReceivedRequest& request);

    // Memory spaces and resources of instId by name (fetched once into the
    // target's cache). References stay valid until the cache is cleared or,
    // for resources, a query appends to the list.
    InstanceCache& loadMemorySpaces(uint64_t instId);
    const std::vector<MemorySpaceInfo>& getMemorySpaces(uint64_t instId);
    const MemorySpaceInfo& getMemorySpaceByCanonicalMsn(uint64_t instId, uint64_t canonicalMsn);
    uint64_t getMemorySpaceIdByCanonicalMsn(uint64_t instId, uint64_t canonicalMsn);
    // The name, "cmn:<number>" or "id:<number>": the first space in list
    // order that one of them selects.
    const MemorySpaceInfo& getMemorySpaceByName(uint64_t instId, const std::string& name);
    uint64_t getMemorySpaceIdByName(uint64_t instId, const std::string& name);
    InstanceCache& loadResources(uint64_t instId);
    const std::vector<ResourceGroupInfo>& getResourceGroups(uint64_t instId);
    const std::vector<ResourceInfo>& getResources(uint64_t instId);
    const ResourceInfo& getResourceInfo(uint64_t instId, uint64_t rscId);
    uint64_t resolveResourceSpec(uint64_t instId, const std::string& spec);
    const ResourceInfo& getResourceInfoBySpec(uint64_t instId, const std::string& spec);

    // Resource values by spec, through throwingCaller.
    std::string readResourceText(uint64_t instId, const std::string& spec);
    uint64_t readResourceNumeric(uint64_t instId, const std::string& spec);
    void writeResource(uint64_t instId, const std::string& spec, uint64_t value);
    void writeResourceText(uint64_t instId, const std::string& spec, const std::string& text);

    // For the router only: takes a fixed instId without a registration
    // request, on the channel the router made for the decoder. registered
    // stays false, so destruction sends nothing.
    void adoptInstanceId(uint64_t instId, uint64_t channelId);

    uint64_t getInstId() const { return thisInstanceInfo.instId; }
    const std::string& getInstName() const { return thisInstanceInfo.instName; }
    bool isRegistered() const { return registered; }

    // Members in construction order; public where owners and add-ons reach
    // them. functionDecoder comes first: its address is the channel's.
    OpalFunctionDecoder functionDecoder;
    OpalRequestSender requestSender;
    OpalCaller throwingCaller;
    OpalCaller reportingCaller;
    OpalCaller* defaultCaller;
    OpalConnectionInterface* connectionInterface = nullptr;
    OpalInterface* sendInterface = nullptr;
    InstanceInfo thisInstanceInfo;
    bool registered = false;
    uint64_t channelId = ~uint64_t{0};
    OpalLogger logger;
    std::map<std::string, OpalValue> properties;
    std::vector<InstanceInfo> instanceList;
    std::vector<uint64_t> indexByInstId;  // instId -> position in instanceList; all ones unknown
    std::map<uint64_t, InstanceCache> instanceCaches;
    // Enabled streams by callback function name.
    std::map<std::string, EnabledEvent> enabledEvents;

private:
    // Construction steps after the members: connection, decoder wiring,
    // built-in functions, properties, registration.
    void init(OpalConnectionInterface* connection, const std::string& instName, uint64_t flags);
    // Removes the channel from the connection when one is held.
    void releaseChannel();

    // Construction step 3: "instance_getProperties" and "instance_ping".
    void registerBuiltinFunctions();
    void instance_getProperties(OpalReceivedRequest& request);
    void instance_ping(OpalReceivedRequest& request);

    // Whether channelId names a channel of connectionInterface to give back.
    bool channelHeld_ = false;
};

}  // namespace r0main
}  // namespace opal
