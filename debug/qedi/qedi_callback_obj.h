// The fan-out of a debug interface's notifications to the debugger callbacks
// registered with it. It is itself a debugger callback, so one debug
// interface's fan-out can be registered with another.
//
// Locking: the list lock guards the registrations only; no callback runs
// with it held. A notification copies the entries that have its flag set
// (one allocation, under the lock), then calls them in registration order
// with the lock released, taking the lock briefly before and after each
// call to mark the call in flight. So a callback may register or remove
// callbacks, or raise another notification of the same debug interface.
// An entry removed meanwhile is not called again by a notification in
// progress; its removal from another thread waits until every call of it in
// flight on other threads has returned, so the debugger may free the object
// afterwards. A removal on a thread that is itself inside a call of that
// entry does not wait for that call (it could never return first). Two
// callbacks that remove each other from two threads at once wait for each
// other: the debugger must not do that.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "debug/core/qedi.h"
#include "debug/core/qedi_callback.h"
#include "debug/core/qedi_return.h"
#include "runtime/interface_registry.h"

namespace loom {

class QEDIBase;

class QEDIBaseCallbackObj : public quorix::QEDICallbackObj {
public:
    QEDIBaseCallbackObj();
    ~QEDIBaseCallbackObj() override;
    QEDIBaseCallbackObj(const QEDIBaseCallbackObj&) = delete;
    QEDIBaseCallbackObj& operator=(const QEDIBaseCallbackObj&) = delete;

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;

    uint32_t firstAnswerQuery(void* first, void* second) override;
    void firstTakerNotice(uint32_t a, uint32_t b, void* first, void* second) override;
    void outputText(uint32_t stream, uint32_t length, uint32_t* lengthTaken, const char* bytes) override;
    uint32_t firstAnswerValue(uint32_t value) override;
    void message(const char* text) override;
    void modeChange(uint32_t mode, uint32_t breakpointId) override;
    void valueNotice(uint32_t value) override;
    void plainNotice() override;
    void killInterface() override;
    uint32_t collectingQuery(uint32_t a, void* first, uint32_t b, void* second) override;
    uint32_t untilZeroQuery(uint32_t a, void* first, uint32_t b, void* second) override;
    void refresh(uint32_t reason) override;

    // `flags` points to quorix::kCallbackEnableFlagCount bytes.
    quorix::QEDIReturn_t addCallback(quorix::QEDICallbackObj* callback, const uint8_t* flags);
    quorix::QEDIReturn_t removeCallback(quorix::QEDICallbackObj* callback);
    // True when a registered callback has flag `flag` set.
    bool anyEnabled(uint32_t flag);
    void setOwner(QEDIBase* owner) { owner_ = owner; }

private:
    using Flags = std::array<uint8_t, quorix::kCallbackEnableFlagCount>;

    struct Entry {
        Entry(quorix::QEDICallbackObj* callback_, const Flags& flags_) : callback(callback_), flags(flags_) {}

        quorix::QEDICallbackObj* callback;
        Flags flags;
        bool removed = false;
        // One element per call of this entry in flight: the calling thread.
        std::vector<std::thread::id> callers;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    // The entry of `callback`, or the end; the caller holds the lock.
    std::list<EntryPtr>::iterator findEntry(const quorix::QEDICallbackObj* callback);
    // The entries with `flag` set, in registration order.
    std::vector<EntryPtr> enabledEntries(uint32_t flag);
    // Calls `call(callback)`, with no lock held, for each entry that has
    // `flag` set when it starts and is not removed by the time of its call,
    // in order, until `call` answers false. Answers the number of calls.
    template <class Call>
    std::size_t callEach(uint32_t flag, Call call);
    // Marks a call of `entry` in flight on this thread; false when removed.
    bool beginCall(Entry& entry);
    void endCall(Entry& entry);
    // Delivers `text` to the callbacks with the message flag; answers how many received it.
    std::size_t deliverMessage(const char* text);

    // The object's interfaces, made on the first lookup: most fan-outs are
    // never asked for one.
    quorix::CAInterfaceRegistry& interfaces();

    std::mutex lock_;
    std::list<EntryPtr> entries_;
    // Signalled whenever a call of an entry returns.
    std::condition_variable callReturned_;
    QEDIBase* owner_ = nullptr;
    std::once_flag interfacesMade_;
    std::unique_ptr<quorix::CAInterfaceRegistry> interfaces_;
};

}  // namespace loom
