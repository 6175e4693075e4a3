/*
 * Passes debugger notifications on to the registered callbacks whose flag for them is set. They go
 * through callEach, which takes a snapshot of the matching entries and brackets each call with
 * beginCall and endCall; the lambda handed to it returns whether to go on, which is what separates
 * first-answer, until-zero and call-everyone notifications. removeCallback relies on the same
 * bracketing to wait for calls in flight. The registrations, their removed marks and their lists
 * of calling threads are shared under lock_, while the interface registry is built separately on
 * first use.
 */
#include "debug/qedi/qedi_callback_obj.h"

#include <algorithm>
#include <string>

#include "debug/qedi/qedi_base.h"

namespace loom {

namespace {

// The result of firstAnswerQuery when an argument is null or no callback was called.
constexpr uint32_t kFirstAnswerNone = 0xFFFFFFFFu;
// Being non-zero, it keeps "nobody was asked" apart from a callback that answered zero.
constexpr uint32_t kUntilZeroNobodyAsked = 1;

bool isTargetOutputStream(uint32_t stream) {
    return stream == 1 || stream == 2;
}

}  // namespace

QEDIBaseCallbackObj::QEDIBaseCallbackObj() = default;

QEDIBaseCallbackObj::~QEDIBaseCallbackObj() = default;

quorix::CAInterfaceRegistry& QEDIBaseCallbackObj::interfaces() {
    // Threads that race on the first lookup wait here until all the registrations are done, so
    // none of them searches a half-filled registry.
    std::call_once(interfacesMade_, [this] {
        interfaces_ = std::make_unique<quorix::CAInterfaceRegistry>("QEDIBase::CallbackObj");
        interfaces_->registerInterface("quorix.CAInterface", 0, interfaces_.get());
        interfaces_->registerInterface("quorix.CAInterfaceRegistry", 0, interfaces_.get());
        interfaces_->registerInterface("quorix.QEDICallbackObj2", 0, this);
    });
    return *interfaces_;
}

quorix::CAInterface* QEDIBaseCallbackObj::findInterface(const char* name, uint32_t minRevision,
                                                        uint32_t* revision) {
    return interfaces().findInterface(name, minRevision, revision);
}

quorix::QEDIReturn_t QEDIBaseCallbackObj::addCallback(quorix::QEDICallbackObj* callback,
                                                      const uint8_t* flags) {
    if (callback == nullptr || flags == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    Flags copy;
    // The flags are copied before the lock is taken, and the caller's array is not needed after
    // the call.
    std::copy_n(flags, copy.size(), copy.begin());
    std::lock_guard<std::mutex> guard(lock_);
    auto found = findEntry(callback);
    // A callback has at most one entry: adding it again replaces its flags and keeps its place in
    // the calling order. A notification that has already taken its snapshot still goes by the old
    // flags.
    if (found != entries_.end())
        (*found)->flags = copy;
    else
        entries_.push_back(std::make_shared<Entry>(callback, copy));
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBaseCallbackObj::removeCallback(quorix::QEDICallbackObj* callback) {
    if (callback == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    std::unique_lock<std::mutex> guard(lock_);
    auto found = findEntry(callback);
    if (found == entries_.end()) return quorix::QEDI_RET_INVALID_ARGUMENT;
    // This reference keeps the entry alive after the erase, since the wait below still reads its
    // callers.
    EntryPtr entry = *found;
    entries_.erase(found);
    // Set in the same hold of the lock as the erase: snapshots may still contain the entry, and
    // this mark is what makes beginCall refuse it. Adding the callback again later makes a new
    // entry, which the mark does not affect.
    entry->removed = true;
    const std::thread::id self = std::this_thread::get_id();
    // The wait releases the lock so that endCall can get in. An empty list, or one holding only
    // this thread, passes at once; with this thread and another in it, the wait lasts until the
    // other has left. No new caller can appear, because the entry is already marked removed.
    callReturned_.wait(guard, [&] {
        return std::all_of(entry->callers.begin(), entry->callers.end(),
                           [&](std::thread::id caller) { return caller == self; });
    });
    return quorix::QEDI_RET_OK;
}

std::list<QEDIBaseCallbackObj::EntryPtr>::iterator QEDIBaseCallbackObj::findEntry(
    const quorix::QEDICallbackObj* callback) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const EntryPtr& entry) { return entry->callback == callback; });
}

bool QEDIBaseCallbackObj::anyEnabled(uint32_t flag) {
    if (flag >= quorix::kCallbackEnableFlagCount) return false;
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const EntryPtr& entry) { return entry->flags[flag] != 0; });
}

// The flag indexes the array directly, so it must be below kCallbackEnableFlagCount; anyEnabled
// tests for that, this method does not.
std::vector<QEDIBaseCallbackObj::EntryPtr> QEDIBaseCallbackObj::enabledEntries(uint32_t flag) {
    std::vector<EntryPtr> enabled;
    std::lock_guard<std::mutex> guard(lock_);
    enabled.reserve(entries_.size());
    for (const EntryPtr& entry : entries_)
        if (entry->flags[flag] != 0) enabled.push_back(entry);
    return enabled;
}

// The test and the recording share one hold of the lock, so a removal either finds this call
// listed and waits for it, or has set the mark first and the call is skipped.
bool QEDIBaseCallbackObj::beginCall(Entry& entry) {
    std::lock_guard<std::mutex> guard(lock_);
    if (entry.removed) return false;
    entry.callers.push_back(std::this_thread::get_id());
    return true;
}

void QEDIBaseCallbackObj::endCall(Entry& entry) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Erases one element only: a callback that raises a nested notification can have the same
        // thread listed twice, and the outer call must stay listed.
        entry.callers.erase(
            std::find(entry.callers.begin(), entry.callers.end(), std::this_thread::get_id()));
    }
    // Removals of different entries wait on the same condition, so all of them are woken to test
    // their own entry.
    callReturned_.notify_all();
}

template <class Call>
std::size_t QEDIBaseCallbackObj::callEach(uint32_t flag, Call call) {
    // Ends the call from its destructor, so the thread is also taken off the list when the
    // callback throws or the loop breaks; a thread left on it would make a later removal wait
    // forever.
    struct InFlight {
        QEDIBaseCallbackObj& fanOut;
        Entry& entry;
        ~InFlight() { fanOut.endCall(entry); }
    };
    std::size_t calls = 0;
    for (const EntryPtr& entry : enabledEntries(flag)) {
        if (!beginCall(*entry)) continue;
        InFlight inFlight{*this, *entry};
        // Counted before the call, so the call that stops the loop is included, while entries
        // skipped as removed are not.
        ++calls;
        if (!call(entry->callback)) break;
    }
    return calls;
}

uint32_t QEDIBaseCallbackObj::firstAnswerQuery(void* first, void* second) {
    uint32_t answer = kFirstAnswerNone;
    if (first == nullptr || second == nullptr) return answer;
    // Returning false stops after the first callback actually called; if the first entry was
    // removed meanwhile, the next one is asked instead.
    callEach(quorix::kFlagFirstAnswerQuery, [&](quorix::QEDICallbackObj* callback) {
        answer = callback->firstAnswerQuery(first, second);
        return false;
    });
    return answer;
}

void QEDIBaseCallbackObj::firstTakerNotice(uint32_t a, uint32_t b, void* first, void* second) {
    if (first == nullptr || second == nullptr) return;
    callEach(quorix::kFlagFirstTakerNotice, [&](quorix::QEDICallbackObj* callback) {
        callback->firstTakerNotice(a, b, first, second);
        return false;
    });
}

void QEDIBaseCallbackObj::outputText(uint32_t stream, uint32_t length, uint32_t* lengthTaken,
                                     const char* bytes) {
    if (lengthTaken == nullptr || bytes == nullptr) return;
    // Fan-out objects of other debug interfaces pass on only the target's
    // own streams; on other streams they are passed over but still count
    // as having taken the output.
    const std::size_t takers = callEach(quorix::kFlagOutputText, [&](quorix::QEDICallbackObj* callback) {
        if (isTargetOutputStream(stream) || dynamic_cast<QEDIBaseCallbackObj*>(callback) == nullptr)
            callback->outputText(stream, length, lengthTaken, bytes);
        return true;
    });
    // The fallback to plain messages depends on whether anyone was registered for output, not on
    // how much they reported in lengthTaken.
    if (takers != 0) return;
    // The bytes come with a length and need not end in a zero, but message takes a C string, so a
    // terminated copy is made.
    const std::string text(bytes, length);
    // One receiver is enough to report all the output as taken; with none, lengthTaken keeps the
    // caller's value.
    if (deliverMessage(text.c_str()) != 0) *lengthTaken = length;
}

uint32_t QEDIBaseCallbackObj::firstAnswerValue(uint32_t value) {
    uint32_t answer = 0;
    callEach(quorix::kFlagFirstAnswerValue, [&](quorix::QEDICallbackObj* callback) {
        answer = callback->firstAnswerValue(value);
        return false;
    });
    return answer;
}

void QEDIBaseCallbackObj::message(const char* text) {
    if (text != nullptr) deliverMessage(text);
}

std::size_t QEDIBaseCallbackObj::deliverMessage(const char* text) {
    return callEach(quorix::kFlagMessage, [&](quorix::QEDICallbackObj* callback) {
        callback->message(text);
        return true;
    });
}

void QEDIBaseCallbackObj::modeChange(uint32_t mode, uint32_t breakpointId) {
    // The component hears of the change before any debugger callback, and also when none is
    // registered. Without an owner this step is skipped.
    if (owner_ != nullptr) {
        auto& component = owner_->userForwards().callbackModeChange;
        if (!component.isUnbound()) component(mode, breakpointId);
    }
    callEach(quorix::kFlagModeChange, [&](quorix::QEDICallbackObj* callback) {
        callback->modeChange(mode, breakpointId);
        return true;
    });
}

void QEDIBaseCallbackObj::valueNotice(uint32_t value) {
    callEach(quorix::kFlagValueNotice, [&](quorix::QEDICallbackObj* callback) {
        callback->valueNotice(value);
        return true;
    });
}

void QEDIBaseCallbackObj::plainNotice() {
    callEach(quorix::kFlagPlainNotice, [&](quorix::QEDICallbackObj* callback) {
        callback->plainNotice();
        return true;
    });
}

// The registrations stay in the list afterwards; a callback leaves it only through removeCallback.
void QEDIBaseCallbackObj::killInterface() {
    callEach(quorix::kFlagKillInterface, [&](quorix::QEDICallbackObj* callback) {
        callback->killInterface();
        return true;
    });
}

uint32_t QEDIBaseCallbackObj::collectingQuery(uint32_t a, void* first, uint32_t b, void* second) {
    uint32_t answer = 0;
    if (first == nullptr) return answer;
    callEach(quorix::kFlagCollectingQuery, [&](quorix::QEDICallbackObj* callback) {
        const uint32_t result = callback->collectingQuery(a, first, b, second);
        // Everyone is asked and the last non-zero answer wins: 3, 0, 5 gives 5, and 3, 0 gives 3.
        if (result != 0) answer = result;
        return true;
    });
    return answer;
}

uint32_t QEDIBaseCallbackObj::untilZeroQuery(uint32_t a, void* first, uint32_t b, void* second) {
    uint32_t answer = kUntilZeroNobodyAsked;
    if (first == nullptr) return answer;
    callEach(quorix::kFlagUntilZeroQuery, [&](quorix::QEDICallbackObj* callback) {
        // Answers 2, 0, 7 stop at the second callback and give 0, and the third is not asked;
        // answers 2, 7 give 7.
        answer = callback->untilZeroQuery(a, first, b, second);
        return answer != 0;
    });
    return answer;
}

void QEDIBaseCallbackObj::refresh(uint32_t reason) {
    callEach(quorix::kFlagRefresh, [&](quorix::QEDICallbackObj* callback) {
        callback->refresh(reason);
        return true;
    });
}

}  // namespace loom
