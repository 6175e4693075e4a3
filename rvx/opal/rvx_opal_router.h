// The in-process Opal message router: one connection for every instance of
// the process, with a queue per host thread that owns channels, re-entrant
// delivery on that thread, and the global instance (instId 0) with the
// instance registry. No SystemC here: the export layer wakes the simulation
// thread through the wake hook (OpalSimulationBinding).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_logger.h"
#include "rvx/opal/rvx_opal_registry.h"

namespace rvx {

class OpalInstanceRegistry;

// Messages for a channel are delivered on the thread that registered it, in
// arrival order, only when that thread drains: inside
// processPendingMessages (also while a handler waits for an answer, so
// delivery nests) or drainCurrentThread. A thread that owns channels must
// drain, or every caller of its instances waits. Decoders have no lock:
// register functions on the owner thread only.
class OpalRouter : public opal::r0main::OpalConnectionInterface {
public:
    // Deliveries nested on one thread; a request beyond is refused with
    // E_not_supported_while_instance_is_blocked, a notification waits.
    static constexpr unsigned kMaxNesting = 32;
    // The longest wait of processPendingMessages (wait true) for a message.
    static constexpr std::chrono::milliseconds kWaitSlice{20};

    // Builds the global instance, owned by the constructing thread.
    OpalRouter();
    // Destroys the global instance first; touches no simulation object and
    // logs nothing.
    ~OpalRouter() override;
    OpalRouter(const OpalRouter&) = delete;
    OpalRouter& operator=(const OpalRouter&) = delete;

    uint64_t registerChannel(opal::r0main::OpalInterface* decoder) override;
    // Queued requests for the channel are answered E_unknown_instance_id,
    // the rest of its queue is dropped; the registry forgets its instance.
    opal::r0main::OpalErrorCode unregisterChannel(uint64_t channelId) override;
    // On a thread that owns a channel: delivers everything deliverable, and
    // with wait and nothing deliverable first waits up to kWaitSlice for a
    // message; returns 0. Elsewhere
    // E_current_thread_does_not_have_a_message_queue.
    opal::r0main::OpalErrorCode processPendingMessages(bool wait) override;
    // The router's sink; it copies every message it is given.
    opal::r0main::OpalInterface* getSendInterface() override { return &sink_; }

    // Called (on any thread) when thread's queue goes from empty to
    // non-empty; an empty function removes the hook.
    void setWakeHook(std::thread::id thread, std::function<void()> wake);
    // A top-level drain point: delivers what is deliverable on this thread,
    // nothing while a delivery runs on it.
    void drainCurrentThread();
    bool hasDeliverable(std::thread::id thread) const;
    size_t channelCount() const;

    opal::r0main::OpalInstance& globalInstance();
    OpalInstanceRegistry& registry() { return *registry_; }
    // Gives instance a fixed instId and name on a channel owned by the
    // calling thread, without a registration request.
    void addFixedInstance(opal::r0main::OpalInstance& instance, uint64_t instId, const std::string& name);

    // For the registry. bindRoute is false when the channel is unknown or
    // already bound.
    bool bindRoute(uint64_t channelId, uint64_t instId);
    void unbindRoute(uint64_t instId);
    // Queues message for the channel, whatever its words say (the answer to
    // a registration, whose requester has no instId yet).
    void deliverToChannel(uint64_t channelId, const uint64_t* message);

private:
    enum class Kind : uint8_t { Request, Notification, Response };
    struct ThreadQueue;
    struct Channel;
    struct Envelope {
        Channel* channel;
        Kind kind;
        std::vector<uint64_t> words;
    };
    struct Channel {
        uint64_t id;
        opal::r0main::OpalInterface* decoder;
        ThreadQueue* queue;  // of the thread that registered it
        uint64_t instId = ~uint64_t{0};
        unsigned active = 0;   // deliveries running through it
        bool removed = false;  // unregistered while active: freed when active is 0
    };
    // A request being delivered, answered once its response leaves on the
    // delivering thread.
    struct Frame {
        uint64_t requestId;
        bool answered = false;
    };
    struct ThreadQueue {
        std::thread::id thread;
        std::deque<Envelope> messages;
        std::condition_variable arrived;
        unsigned depth = 0;
        std::vector<Frame*> frames;
        std::function<void()> wake;
        unsigned channels = 0;
    };
    class Sink : public opal::r0main::OpalInterface {
    public:
        explicit Sink(OpalRouter& router) : router_(router) {}
        void opalHandleMessage(const uint64_t* message) override;

    private:
        OpalRouter& router_;
    };

    // The sink's body: routes a message by its words.
    void route(const uint64_t* message);
    // Copies message into the channel's queue (lock held) and wakes its
    // thread when the queue was empty; returns with the lock released.
    void push(Channel& channel, Kind kind, const uint64_t* message, std::unique_lock<std::mutex>& lock);
    // Delivers what is deliverable at the queue's current depth, with the
    // lock held around each delivery but not during it; whether anything was
    // delivered.
    bool deliverAll(ThreadQueue& queue, std::unique_lock<std::mutex>& lock);
    // One delivery; answers a request left unanswered by an exception.
    void deliver(Channel& channel, const Envelope& envelope);
    // An error response to requestId, routed back to its requester.
    void answerError(uint64_t requestId, opal::r0main::OpalErrorCode code, const std::string& message);
    // Marks the calling thread's innermost delivery of requestId answered.
    void markAnswered(uint64_t requestId);
    // The calling thread's queue, or null.
    ThreadQueue* currentQueue();
    // The thread's queue, created when absent (lock held).
    ThreadQueue& queueOf(std::thread::id thread);
    // Frees the calling thread's queue once it holds nothing (lock held).
    void releaseQueueIfIdle(ThreadQueue& queue);
    // Keeps an envelope's words for the next message (lock held).
    void recycle(std::vector<uint64_t>&& words);
    // The first envelope deliverable at the queue's depth (lock held): every
    // response and request (a request at the bound is taken to be refused),
    // a notification only below the bound.
    static std::deque<Envelope>::iterator firstDeliverable(ThreadQueue& queue);

    const uint64_t serial_;  // tells this router's thread-local queue cache from an earlier router's
    mutable std::mutex mutex_;
    uint64_t nextChannelId_ = 1;
    std::unordered_map<uint64_t, std::unique_ptr<Channel>> channels_;
    std::vector<Channel*> routes_;  // by instId; ids are never reused
    std::unordered_map<std::thread::id, std::unique_ptr<ThreadQueue>> queues_;
    std::vector<std::vector<uint64_t>> spareBuffers_;  // recycled envelope words
    opal::r0main::OpalLogger logger_{"OpalRouter"};
    Sink sink_{*this};
    std::unique_ptr<OpalInstanceRegistry> registry_;
    std::unique_ptr<opal::r0main::OpalInstance> global_;  // last: destroyed first
};

}  // namespace rvx
