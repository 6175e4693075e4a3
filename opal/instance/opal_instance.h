#pragma once
// A component's identity on the debug-and-trace interface: its connection,
// its registration with the instance registry (instId 0), the decoder of the
// functions it offers, the sender of its own requests, its properties and
// its cache of the other instances.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_caller.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/instance/opal_event_buffer_host.h"
#include "opal/instance/opal_function_decoder.h"
#include "opal/instance/opal_instance_builder_base.h"
#include "opal/instance/opal_instance_cache.h"
#include "opal/instance/opal_request_sender.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_kind_lines.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_data.h"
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

// A user callback of a global event: (esId, fields, time, sInstId, syncEc,
// error text out) -> status.
using EventCallback = std::function<OpalErrorCode(uint64_t, const std::map<std::string, OpalValue>&, uint64_t,
                                                  uint64_t, bool, std::string&)>;

// The delegate behind an "ec_" function: object and function; the default
// answers E_not_implemented.
struct EventCallbackDelegate {
    using Function = OpalErrorCode (*)(void* object, uint64_t esId,
                                       const std::map<std::string, OpalValue>& fields, uint64_t time,
                                       uint64_t sInstId, bool syncEc, std::string& errorText);
    void* object = nullptr;
    Function function = &notImplemented;

    static OpalErrorCode notImplemented(void*, uint64_t, const std::map<std::string, OpalValue>&, uint64_t,
                                        uint64_t, bool, std::string&) {
        return E_not_implemented;
    }
};

// The delegate behind an event-buffer callback function: (object, sInstId,
// evBufId, reason, events) -> status; the default answers E_not_implemented.
struct EventBufferCallbackDelegate {
    using Function = OpalErrorCode (*)(void* object, uint64_t sInstId, uint64_t evBufId,
                                       const std::string& reason, const std::vector<EventData>& events);
    void* object = nullptr;
    Function function = &notImplemented;

    static OpalErrorCode notImplemented(void*, uint64_t, uint64_t, const std::string&,
                                        const std::vector<EventData>&) {
        return E_not_implemented;
    }
};

// The answer of "instance_getCppInterface" + an interface name.
struct CppInterfacePointer {
    const void* pointer = nullptr;
    std::string typeidName;
    uint64_t typeidHashCode = 0;
    uint64_t sizeOf = 0;
    uint64_t pid = 0;
};

// The two callers a built request can leave through: the raising channel
// (throwingCaller) and the event channel (reportingCaller).
enum class OpalRequestChannel { Raising, Event };

// Created, registered and destroyed on the thread that builds the component
// tree; its functions run on the thread the router delivers on. Nothing here
// is locked but the pending-request set and the run state.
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
    // "eventStream_destroy" to instId for a stream whose end nobody waits
    // for, done for owner, the connection the stream was made for (a kept
    // copy of its origin; null: the program's own stream): the id may name
    // another's stream by now, which the target then refuses. No thread
    // waits for the answer, and a refusal is printed as an error line (at
    // most one every 10 s) when it comes.
    void dropEventStream(uint64_t instId, uint64_t esId, const OpalRequestOrigin* owner);
    // A callback a receiver asked to be waited for (syncEc, syncEbc) is
    // waited for until the receiver lets one of this instance's pass the
    // answer time; its later callbacks from here go without waiting.
    bool waitsForCallbacksOf(uint64_t receiver);
    // After a waited callback: a timeout marks its receiver so, with one line
    // (at most one every 10 s over the process, the next with the count).
    void noteWaitedCallback(uint64_t receiver, OpalErrorCode code);
    // The receiver has left the registry: its mark goes with it.
    void forgetLateReceiver(uint64_t receiver);
    // "image_loadDataRead" to instId, not waited for: up to size bytes of the
    // image tag from position ("end" sent only when set); then runs with the
    // answer once it has come.
    void image_loadDataRead(uint64_t instId, uint64_t tag, uint64_t position, uint64_t size, bool end,
                            OpalRequestSender::Continuation then);
    // The "data" of a successful answer to it into bytes (an answer without
    // it throws OpalErrorUnknownMember).
    static void readLoadedData(const OpalOutgoingRequest& answer, std::vector<uint8_t>& bytes);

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

    // Global events: each setter stores its callback, then subscribes once
    // (the registry-changed callbacks are appended). Failing subscriptions
    // throw the throwing caller's exception.
    void setShutdownLeaveCallback(EventCallback callback);
    void addInstanceRegistryChangedCallback(EventCallback callback);
    // Appends a registry-changed callback that calls gone with the id of each
    // instance removed.
    void addInstanceRemovedCallback(std::function<void(uint64_t)> gone);
    void setSimulationTimeCallback(EventCallback callback);
    void subscribeShutdownLeave();
    // Once it returns, every removal from the registry reaches the
    // registry-changed callbacks. A call made while the subscription is
    // under way (the thread serves other requests meanwhile) returns at once
    // rather than nesting a wait of its own.
    void subscribeInstanceRegistryChanged();
    // Whether instId is one of the request's caller's instances: what a
    // handler then attaches to instId, with no wait between, is told when it
    // leaves. Asked while the subscription is under way, the answer is
    // looked at again once it is made, and an instance that left meanwhile
    // is told to the callbacks then. The program's own requests are neither
    // checked nor make a subscription.
    bool holdsWatchedInstance(const OpalReceivedRequest& request, uint64_t instId);
    // Runs once at a time: a nested call on the thread running it answers at
    // once; other threads wait for it.
    void subscribeSimulationTime();
    void unsubscribeSimulationTime();

    // Run state, as instance 1 last reported it. stoodAt, when given, receives
    // the ticks at which time stands when instance 1 says so (0 when unknown).
    bool isSimulationRunning(uint64_t* stoodAt = nullptr);
    // The three waits throw E_thread_error on the thread that delivers this
    // instance's messages, where they would wait for ever.
    void simulationTimeRunAndWait();
    bool simulationTimeStopAndWait();
    bool simulationTimeStopAndWaitFor(double seconds);
    void waitUntilRunning();
    // seconds <= 0: no limit. Whether a stopped event came.
    bool waitUntilStopped(double seconds);
    void clearRunStateEvents();

    // "simulationTime_get" to instId: E_no_response_yet when nothing came.
    OpalErrorCode requestSimulationTime(uint64_t instId, uint64_t& ticks, uint64_t& tickHz, bool& running);
    // Instance 1's ticks; all ones without an answer.
    uint64_t getSimulationTicks();

    // The step answer to send when simulation time next stops after a run
    // that began at or after stoodAt, the ticks at which time stood when the
    // step was taken (a run that began earlier, and its stop, are an earlier
    // run's, which may still be on their way; one that began and stopped at
    // stoodAt cannot be told from the step's own and answers it); requestId
    // all ones withdraws it. It holds the buffer's events only while the
    // buffer under that id is the one of that serial (eventBufferSerial: the
    // id may have been given again by then) and one owner (the connection
    // that stepped; 0: the program) may use. onAnswered, when given, runs
    // just before the answer goes (the step ends what it armed); a withdrawn
    // answer does not run it.
    void setDeferredStepResponse(uint64_t requestId, uint64_t eventBufferId, uint64_t eventBufferSerial,
                                 uint64_t owner = 0, std::function<void()> onAnswered = {},
                                 uint64_t stoodAt = 0);
    // Whether a step answer waits for simulation time to stop.
    bool awaitsStepResponse() const { return deferredStepRequestId != ~uint64_t{0}; }
    // Whether the buffer exists and owner (0: the program) may use it;
    // false without an event add-on.
    bool isKnownEventBufferId(uint64_t eventBufferId, uint64_t owner = 0) const {
        return instanceEvent && instanceEvent->hasEventBuffer(eventBufferId) &&
               (owner == 0 || instanceEvent->eventBufferOwner(eventBufferId) == owner);
    }
    // The serial of the buffer under that id (0: none), which no later
    // buffer under the id has.
    uint64_t eventBufferSerial(uint64_t eventBufferId) const {
        return instanceEvent ? instanceEvent->eventBufferSerial(eventBufferId) : 0;
    }

    // Registers an "ec_" or event-buffer callback function with its delegate
    // (an entry created before its delegate is set answers
    // E_not_implemented) under the dispatchers below.
    void registerEventCallback(const std::string& name, EventCallbackDelegate delegate,
                               const std::string& functionInfoJson);
    void registerEventBufferCallback(const std::string& name, EventBufferCallbackDelegate delegate,
                                     const std::string& functionInfoJson);
    void unregisterEventCallback(const std::string& name);
    void unregisterEventBufferCallback(const std::string& name);
    void dispatchEventCallback(OpalReceivedRequest& request);
    void dispatchEventBufferCallback(OpalReceivedRequest& request);

    // The event handlers behind the three "ec_OpalInstance_" functions.
    OpalErrorCode ec_OpalInstance_OPAL_SHUTDOWN_LEAVE(uint64_t esId,
                                                      const std::map<std::string, OpalValue>& fields,
                                                      uint64_t time, uint64_t sInstId, bool syncEc,
                                                      std::string& errorText);
    OpalErrorCode ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT(uint64_t esId,
                                                             const std::map<std::string, OpalValue>& fields,
                                                             uint64_t time, uint64_t sInstId, bool syncEc,
                                                             std::string& errorText);
    OpalErrorCode ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED(
        uint64_t esId, const std::map<std::string, OpalValue>& fields, uint64_t time, uint64_t sInstId,
        bool syncEc, std::string& errorText);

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
    // instId -> position in instanceList: sized by the instances listed,
    // whatever ids the departed ones took.
    std::unordered_map<uint64_t, size_t> positionByInstId;
    std::map<uint64_t, InstanceCache> instanceCaches;
    // Enabled streams by callback function name.
    std::map<std::string, EnabledEvent> enabledEvents;
    std::map<std::string, EventCallbackDelegate> eventCallbacks;
    std::map<std::string, EventBufferCallbackDelegate> eventBufferCallbacks;
    std::map<std::string, CppInterfacePointer> cppInterfaces;

    // Run state, guarded by runStateMutex and signalled by runStateChanged;
    // simulationTimeSubscriber marks a subscription under way.
    bool running = false;
    uint64_t runningSince = 0;  // the time of the last run's start
    bool sawRunning = false;
    bool sawStopped = false;
    std::mutex runStateMutex;
    std::condition_variable runStateChanged;
    std::thread::id simulationTimeSubscriber;
    uint64_t simulationTimeEsId = ~uint64_t{0};   // at instance 1, under runStateMutex
    uint64_t shutdownLeaveEsId = ~uint64_t{0};    // at instance 0
    uint64_t registryChangedEsId = ~uint64_t{0};  // at instance 0
    EventCallback simulationTimeCallback;
    EventCallback shutdownLeaveCallback;
    std::vector<EventCallback> registryChangedCallbacks;
    // The registry's subscription under way, and the owners checked meanwhile.
    bool registryWatchPending = false;
    std::vector<std::pair<std::shared_ptr<const OpalRequestOrigin>, uint64_t>> checkedWhileWatchPending;
    void tellWhoLeftWhileWatchPending();
    // The step answer waiting for a stop (setDeferredStepResponse): read and
    // written only on the thread that delivers this instance's requests and
    // events, so without a lock.
    uint64_t deferredStepRequestId = ~uint64_t{0};
    uint64_t deferredStepEventBufferId = 0;
    uint64_t deferredStepEventBufferSerial = 0;
    uint64_t deferredStepOwner = 0;
    std::function<void()> deferredStepAnswered;
    // Where time stood as the step was taken, and whether its run was seen.
    uint64_t deferredStepStoodAt = 0;
    bool deferredStepRunSeen = false;
    // The event add-on's buffers, set by the add-on while it is attached.
    OpalEventBufferHost* instanceEvent = nullptr;
    // The instance builder with its add-ons, made by the first getBuilder
    // (opal/builder); deleted by the destructor once the channel is given
    // back, so no request reaches an add-on that is going.
    std::unique_ptr<OpalInstanceBuilderBase> builder;

private:
    // Construction steps after the members: connection, decoder wiring,
    // host interface, properties, registration.
    void init(OpalConnectionInterface* connection, const std::string& instName, uint64_t flags);
    // Removes the channel from the connection when one is held.
    void releaseChannel();

    // The functions every instance offers: the decoder's built-in ones,
    // "instance_getProperties", "instance_ping", "instance_ping2",
    // "instance_getCppInterface" + "OpalInstance" and the three
    // "ec_OpalInstance_" functions; made once.
    static const OpalFunctionDecoder::SharedFunctions& instanceFunctions();
    // The entry "OpalInstance" of cppInterfaces, made at construction.
    void addOwnCppInterface();
    void instance_getProperties(OpalReceivedRequest& request);
    void instance_ping(OpalReceivedRequest& request);
    void instance_ping2(OpalReceivedRequest& request);
    // A recursive instance_ping2 calls its caller in turn, each call once the
    // one before has been answered, and answers once the last has, or once
    // a call finds the caller gone (opal_ping_round.cpp).
    struct PingArgs;
    struct PingRound;
    static void buildPingBack(PingRound& round, const OpalWordJsonReader& payload);
    void pingOn(const std::shared_ptr<PingRound>& round);
    static void countPing(PingRound& round, const OpalOutgoingRequest& answered);
    void finishPing(PingRound& round);
    void answerPing(OpalReceivedRequest& request, const PingArgs& args, const OpalWordJsonReader& payload,
                    uint64_t numCallsOk, const std::vector<uint64_t>& errors);
    void instance_getCppInterface(OpalReceivedRequest& request);
    // The three "ec_OpalInstance_" functions, into the instance's functions.
    static void addGlobalEventCallbacks(OpalFunctionDecoder::SharedFunctions& functions);
    using GlobalEventHandler = OpalErrorCode (OpalInstance::*)(uint64_t,
                                                               const std::map<std::string, OpalValue>&,
                                                               uint64_t, uint64_t, bool, std::string&);
    // One of them, name, handled by Handler; its description's first
    // sentence is description.
    template <GlobalEventHandler Handler>
    static void addGlobalEventCallback(OpalFunctionDecoder::SharedFunctions& functions, const char* name,
                                       const std::string& description);
    // The handler of one of them: dispatchEventCallback with Handler.
    template <GlobalEventHandler Handler>
    void dispatchGlobalEvent(OpalReceivedRequest& request);
    // The body of the dispatchers: delegate answers the event call.
    void dispatchEventCallback(OpalReceivedRequest& request, EventCallbackDelegate delegate);
    // Asks instId for the source and creates a stream of it calling ecFunc;
    // the new esId goes to esId. Nothing when esId already names one.
    void subscribe(uint64_t instId, const std::string& source, const std::string& ecFunc,
                   const std::vector<std::string>* fields, uint64_t& esId);
    // The thread check of the three waits.
    void refuseWaitOnDeliveringThread() const;
    // Destruction: the instance's global event streams, results ignored.
    void destroyGlobalEventStreams();
    // Sends the recorded step answer once simulation time has stopped (the
    // buffer's events, none for the id all ones, else the unknown-buffer
    // error; without an event add-on no buffer is known) and clears the
    // record.
    void sendDeferredStepResponse();

    // The receivers whose callbacks go without waiting (any emitting thread).
    std::mutex lateReceiversMutex_;
    std::unordered_set<uint64_t> lateReceivers_;
    // Whether channelId names a channel of connectionInterface to give back.
    bool channelHeld_ = false;
    // The thread that registered the channel, on which the router delivers.
    std::thread::id channelThread_;
};

// The description text of an "ec_" function around its first sentence:
// the arguments of every event callback, in relaxed JSON.
std::string eventCallbackInfo(const std::string& description);

// The result Object of "simulationTime_get": mandatory "ticks" and "tickHz"
// (NumberU64) and "running" (Boolean, also 0 and 1).
void readSimulationTimeResult(OpalWordJsonReader& reader, uint64_t& ticks, uint64_t& tickHz, bool& running);

}  // namespace r0main
}  // namespace opal
