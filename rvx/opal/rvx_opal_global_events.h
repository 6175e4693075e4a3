// The event service of the two fixed instances: instance 0's global events
// (OPAL_SHUTDOWN_LEAVE, OPAL_INSTANCE_REGISTRY_CHANGED) and instance 1's
// OPAL_SIMULATION_TIME_EVENT. Each instance answers "event_getEventSources",
// "event_getEventSource", "eventStream_create" and "eventStream_destroy";
// every event leaves as one notification per stream to the stream's
// receiving instance.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_source_info.h"
#include "rvx/opal/rvx_opal_registry.h"

namespace rvx {

class OpalRouter;
class OpalSimulationTime;

// The sources of one instance and the streams created on them. The stream
// table is locked: streams are created and destroyed on the thread that
// delivers the instance, removed with their receiver on any thread, and
// events are sent from any thread. A debugger's stream calls back one of its
// own connection's instances, counts in that connection's budget as a stream
// of any other instance does, and only that connection destroys it.
class OpalEventService {
public:
    // Streams one receiving instance may hold at this instance.
    static constexpr size_t kMaxStreamsPerReceiver = 256;
    // The longest name of a stream's callback function.
    static constexpr size_t kMaxEcFuncBytes = 1024;

    // Registers the four functions with instance's decoder. Each source's
    // evSrcId is its index in sources. With a registry, a stream's receiver
    // must be registered there.
    OpalEventService(opal::r0main::OpalInstance& instance, std::vector<opal::r0main::EventSourceInfo> sources,
                     const OpalInstanceRegistry* registry);
    OpalEventService(const OpalEventService&) = delete;
    OpalEventService& operator=(const OpalEventService&) = delete;

    // The "time" of every event (simulation ticks); 0 until set.
    void setTimeSource(std::function<uint64_t()> ticks);

    // Sends one event of the source to each of its streams: fields holds the
    // source's field values by name, of which each stream gets those it asked
    // for, in source order. Returns the number of streams reached. The events
    // are the program's own, whoever's request caused them: they reach their
    // receivers also once that connection has closed.
    size_t emit(uint64_t evSrcId, const std::map<std::string, opal::r0main::OpalValue>& fields);
    // Destroys every stream whose receiving instance is instId.
    void closeStreamsOf(uint64_t instId);
    size_t streamCount() const;
    // Whether the source has a stream to send its events to.
    bool hasStreams(uint64_t evSrcId) const;

private:
    struct Stream {
        uint64_t evSrcId;
        uint64_t receiver;
        std::string ecFunc;
        std::vector<size_t> fields;  // indices into the source's fields, in source order
        uint64_t owner;              // the connection that made it, 0 for the process
        // What it takes of its connection's budget; shared by the copies an
        // event sends with.
        std::shared_ptr<const opal::r0main::OpalConnectionBudget::Share> share;
    };
    // Forgets a stream found in streams_ (lock held).
    void erase(std::map<uint64_t, Stream>::iterator stream);

    void event_getEventSources(opal::r0main::OpalReceivedRequest& request);
    void event_getEventSource(opal::r0main::OpalReceivedRequest& request);
    void eventStream_create(opal::r0main::OpalReceivedRequest& request);
    void eventStream_destroy(opal::r0main::OpalReceivedRequest& request);

    opal::r0main::OpalInstance& instance_;
    const std::vector<opal::r0main::EventSourceInfo> sources_;
    const OpalInstanceRegistry* registry_;
    std::function<uint64_t()> ticks_;
    mutable std::mutex mutex_;
    std::map<uint64_t, Stream> streams_;                 // by esId
    std::map<uint64_t, std::set<uint64_t>> byReceiver_;  // esIds by receiving instance
    // esIds by evSrcId: an event looks at its source's streams alone.
    std::vector<std::set<uint64_t>> bySource_;
    uint64_t nextEsId_ = 1;
};

// Instance 0's events, fed by the instance registry. Create it on the thread
// that owns the router's global instance; destroy it before the
// simulation-time instance it was given and before the router.
class OpalGlobalEvents : private OpalRegistryListener {
public:
    // Adds the two sources to the global instance and listens to the
    // registry. time, when given, supplies the events' "time" and has its
    // streams removed with their receivers as well.
    OpalGlobalEvents(OpalRouter& router, OpalSimulationTime* time);
    ~OpalGlobalEvents();
    OpalGlobalEvents(const OpalGlobalEvents&) = delete;
    OpalGlobalEvents& operator=(const OpalGlobalEvents&) = delete;

    // OPAL_SHUTDOWN_LEAVE to every stream of it; the router delivers it to
    // in-process instances when the receiving threads drain.
    void sendShutdownLeave();
    // Destroys the streams whose receiver is instId, at instances 0 and 1.
    void closeStreamsOf(uint64_t instId);

    OpalEventService& service() { return service_; }

private:
    void instanceAdded(uint64_t instId, const std::string& name) override;
    void instanceRemoved(uint64_t instId, const std::string& name) override;
    void registryChanged(const char* event, uint64_t instId, const std::string& name);

    OpalRouter& router_;
    OpalSimulationTime* time_;
    OpalEventService service_;
};

}  // namespace rvx
