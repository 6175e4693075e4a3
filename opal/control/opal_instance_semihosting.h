#pragma once
// The semihosting add-on: the target software's requests to the host, as a
// component that runs it reports them, carried to and from debuggers. Output
// and input requests become events of the add-on's sources; debuggers feed
// input with "semihosting_provideInputData" and may answer a semihosting call
// in place of the component ("semihosting_return",
// "semihosting_notImplemented") once the call extension is on.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/events/opal_event_stream.h"
#include "opal/events/opal_event_stream_set.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/services/opal_addon_frame.h"

namespace opal {
namespace r0main {

// The model-side operations run on the component's thread; the handlers on
// the thread that delivers the instance's requests, which may be the same
// thread while a read or a call waits. Two locks, never held together: the
// input lock (input queues, their unblock signals, the interrupt flag) and
// the call lock (call state, offered call, return value, the set of
// OPAL_SEMIHOSTING_CALL_EXTENSION and the list of streams). The sets of the
// other sources are not guarded: enabling, disabling and destroying their
// streams must not overlap with the model-side operations.
class OpalInstanceSemihosting {
public:
    // The source indexes.
    static constexpr uint32_t kInputRequest = 0;
    static constexpr uint32_t kInputUnblocked = 1;
    static constexpr uint32_t kOutput = 2;
    static constexpr uint32_t kCall = 3;
    static constexpr uint32_t kCallExtension = 4;
    static constexpr uint32_t kSourceCount = 5;

    // The call states.
    static constexpr uint32_t kExtensionOff = 0;
    static constexpr uint32_t kIdle = 1;
    static constexpr uint32_t kWaiting = 2;
    static constexpr uint32_t kReturned = 3;
    static constexpr uint32_t kNotImplemented = 4;

    // readData's flags.
    static constexpr uint32_t kReadRaw = 1;
    static constexpr uint32_t kReadNonBlocking = 2;
    static constexpr uint32_t kReadBufferedOnly = 4;

    // The bytes one descriptor's input queue holds at most, and the most
    // descriptors that debuggers may give input for.
    static constexpr size_t kMaxQueuedBytes = size_t{16} << 20;
    static constexpr size_t kMaxInputDescriptors = 256;

    // The functions attach registers, and the two that the call extension
    // adds, in order.
    static const OpalAddonFunction<OpalInstanceSemihosting> kInputFunctions[1];
    static const OpalAddonFunction<OpalInstanceSemihosting> kCallFunctions[2];

    // One subscription to one of the add-on's sources. Owned by the event
    // add-on; the enabled ones are in their source's set.
    class SemihostingEventStream : public EventStream {
    public:
        SemihostingEventStream(OpalInstanceSemihosting* owner, uint32_t sourceIndex);
        // Leaves its set at once, also while it is offered a call (the call
        // goes on with the next stream).
        ~SemihostingEventStream() override;

        // A call-extension stream must be synchronous, and enters or leaves
        // its set only while no call is under way. A stream whose add-on is
        // gone is never enabled again.
        OpalErrorCode enable() override;
        OpalErrorCode disable() override;
        // "useByteArray" only; options before an unknown one stay applied.
        OpalErrorCode setOptions(const std::map<std::string, OpalValue>& options, bool atCreation,
                                 std::string& message) override;

        // Null once the add-on is gone.
        OpalInstanceSemihosting* owner;
        const uint32_t sourceIndex;
        // DATA as a ByteArray, else as a U64Array of packed words.
        bool useByteArray = true;
    };

    // Attaches when an instance is given, and then registers the first four
    // sources when the event add-on is given too.
    explicit OpalInstanceSemihosting(OpalInstance* instance = nullptr, OpalInstanceEvent* events = nullptr);
    // Takes every stream out of its set (a call-extension stream also during
    // a call) and cuts its link to the add-on. The sources stay with the
    // event add-on and the functions with the decoder.
    ~OpalInstanceSemihosting();
    OpalInstanceSemihosting(const OpalInstanceSemihosting&) = delete;
    OpalInstanceSemihosting& operator=(const OpalInstanceSemihosting&) = delete;

    // Stores the instance, names the logger and registers
    // "semihosting_provideInputData"; a second attach to one instance fails
    // in that registration.
    void attach(OpalInstance* instance);
    // Adds the sources of indexes 0 to 3 to the event add-on.
    void registerEventSources(OpalInstanceEvent* events);
    // Once: adds OPAL_SEMIHOSTING_CALL_EXTENSION and registers the two
    // answering functions. Needs the instance and the event add-on.
    void enableCallExtension();

    // Reports output on OPAL_SEMIHOSTING_OUTPUT; false when no stream is
    // enabled, true otherwise (nothing is sent for a count of 0).
    bool writeData(uint64_t fileDescriptor, const uint8_t* data, uint64_t count);
    // Returns input of the descriptor: with the queue empty it asks on
    // OPAL_SEMIHOSTING_INPUT_REQUEST and, blocking, waits until input comes,
    // an empty input or unblockRead ends the wait, every requesting stream is
    // gone or the program shuts down. At most size bytes (0: no limit); in
    // cooked mode up to and including the first newline.
    std::vector<uint8_t> readData(uint64_t fileDescriptor, uint64_t size, uint32_t flags);
    // Ends the wait of a blocking read (one that starts later is not ended).
    void unblockRead();
    // Reports the call on OPAL_SEMIHOSTING_CALL and, with the extension on,
    // offers it to each call-extension stream in turn until one answers with
    // semihosting_return. (handled, value): handled only for that answer.
    std::pair<bool, uint64_t> semihostingCall(uint64_t operation, uint64_t parameter);

    // Every source's stream-creation function.
    static OpalErrorCode createEventStream(void* self, EventStream*& stream, const EventSourceInfo& source,
                                           const std::vector<std::string>& fields);

    uint32_t callState() const;

    OpalLogger logger{""};

private:
    struct InputQueue {
        std::deque<uint8_t> bytes;
        bool unblock = false;
    };

    void semihosting_provideInputData(OpalReceivedRequest& request);
    void semihosting_return(OpalReceivedRequest& request);
    void semihosting_notImplemented(OpalReceivedRequest& request);

    // Adds one source of the table and enters it in the source map.
    void addSource(uint32_t index);
    // Reports the call on set 3.
    void notifyCall(uint64_t operation, uint64_t parameter);
    // One round of waiting, with lock (of the input or the call lock) released
    // meanwhile: the instance's messages for at most one slice, or, on a
    // thread without a message queue, changed for at most one slice.
    void waitRound(std::unique_lock<std::mutex>& lock, std::condition_variable& changed);
    // Whether a call answer comes from the instance that the call is offered
    // to, while it is offered (call lock held).
    bool isOfferedTo(const OpalReceivedRequest& request) const;

    // Streams entering and leaving the sets.
    OpalErrorCode enableStream(SemihostingEventStream& stream);
    OpalErrorCode disableStream(SemihostingEventStream& stream);
    // The destructor's removal: also during a call.
    void forgetStream(SemihostingEventStream& stream);

    OpalInstance* instance_ = nullptr;
    OpalInstanceEvent* events_ = nullptr;
    std::map<uint64_t, uint32_t> sourceIndexByEvSrcId_;
    EventStreamSet sets_[kSourceCount];
    // Every live stream, to cut its link when the add-on goes (call lock).
    std::set<SemihostingEventStream*> streams_;

    std::map<uint64_t, InputQueue> inputQueues_;
    std::mutex inputMutex_;
    std::condition_variable inputChanged_;
    std::atomic<bool> interrupted_{false};
    // The enabled OPAL_SEMIHOSTING_INPUT_REQUEST streams: a blocking read
    // ends when none is left to answer it.
    std::atomic<size_t> inputRequestStreams_{0};

    mutable std::mutex callMutex_;
    std::condition_variable callChanged_;
    uint32_t callState_ = kExtensionOff;
    uint64_t returnValue_ = 0;
    // The stream a call is offered to and its receiver; null between offers.
    SemihostingEventStream* offeredStream_ = nullptr;
    uint64_t offeredReceiver_ = 0;
};

}  // namespace r0main
}  // namespace opal
