// The semihosting add-on's five event sources, its streams on them, and the
// add-on's life: attach, the sources, the call extension and destruction.
#include <iterator>

#include "opal/control/opal_instance_semihosting.h"
#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

namespace {

// One payload field of an event source. A row's values go unchanged to addField in addSource, so
// the text here is what the source's info holds.
struct SemihostingField {
    const char* name;
    const char* type;
    uint64_t size;
    const char* description;
};

// A table row for one source. The field arrays differ in length, so each row carries its own count
// beside the pointer.
struct SemihostingSource {
    const char* name;
    bool hasSideEffects;
    const SemihostingField* fields;
    size_t fieldCount;
};

constexpr SemihostingField kInputRequestFields[] = {
    {"FDES", "uint", 8,
     "File descriptor number used for input. This is usually 0, meaning stdin. This value should be passed "
     "to "
     "the semihosting_provideInputData() function when passing data."},
    {"NONBLOCK", "bool", 1,
     "If true this request stems from a non-blocking read operation.If false the target instance is stuck in "
     "a blocking read until it receives enough data."},
    {"RAW", "bool", 1,
     "If true all following user input should be fed into the model immediately when it becomes available, "
     "as if a terminal is switched to raw I/O. When this is false, the user input should be fed into the "
     "model when the users presses the return key (terminal 'cooked' mode). The user interface may allow "
     "editing the line before sending it to the model. The raw/cooked mode should stay active until the next "
     "OPAL_SEMIHOSTING_INPUT_REQEST or OPAL_SEMIHOSTING_INPUT_UNBLOCKED event for this file descriptor."},
    {"SIZEHINT", "uint", 8, "Number of bytes which the model will consume immediately."},
};

constexpr SemihostingField kInputUnblockedFields[] = {
    {"FDES", "uint", 8, "File descriptor number used for input. This is usually 0, meaning stdin."},
};

constexpr SemihostingField kOutputFields[] = {
    {"DATA", "uint", 0, "Characters (bytes) which are written to the file descriptor."},
    {"SIZE", "uint", 8, "Number of bytes in DATA (redundant when useByteArrays==true)."},
    {"FDES", "uint", 8,
     "File descriptor number used for input. This is usually 1, meaning stdout or 2 meaning stderr. Other "
     "values have target instance or target application specific semantics."},
};

// Shared by the last two rows of kSources, so a change here alters both the plain call event and
// the call extension event.
constexpr SemihostingField kCallFields[] = {
    {"OPERATION", "uint", 8, "Value of the semihosting 2.0 OPERATION NUMBER REGISTER."},
    {"PARAMETER", "uint", 8, "Value of the semihosting 2.0 PARAMETER REGISTER."},
};

// By source index.
constexpr SemihostingSource kSources[OpalInstanceSemihosting::kSourceCount] = {
    {"OPAL_SEMIHOSTING_INPUT_REQUEST", true, kInputRequestFields, std::size(kInputRequestFields)},
    {"OPAL_SEMIHOSTING_INPUT_UNBLOCKED", true, kInputUnblockedFields, std::size(kInputUnblockedFields)},
    {"OPAL_SEMIHOSTING_OUTPUT", false, kOutputFields, std::size(kOutputFields)},
    {"OPAL_SEMIHOSTING_CALL", false, kCallFields, std::size(kCallFields)},
    {"OPAL_SEMIHOSTING_CALL_EXTENSION", true, kCallFields, std::size(kCallFields)},
};

// The defval only describes the default in the source's info; the value a stream uses is its own
// useByteArray member, changed in setOptions.
FunctionArgInfo useByteArrayOption() {
    FunctionArgInfo option;
    option.type = "bool";
    option.description =
        "Use byte array type for DATA (true, default) or use uint64_t[] array for DATA and use SIZE as size "
        "(false).";
    option.optional = true;
    option.defval = OpalValue::fromBool(true);
    return option;
}

}  // namespace

// Without an instance nothing is attached or registered, even when events is given. Without events
// the input functions are registered but there are no sources, and enableCallExtension throws.
OpalInstanceSemihosting::OpalInstanceSemihosting(OpalInstance* instance, OpalInstanceEvent* events) {
    if (!instance) return;
    attach(instance);
    if (events) registerEventSources(events);
}

// Enabled streams are taken out first; forgetStream erases each from its set, which is what ends
// the inner loop. The lock comes only afterwards because forgetStream takes callMutex_ itself for
// call extension streams, and a std::mutex cannot be locked twice by one thread.
OpalInstanceSemihosting::~OpalInstanceSemihosting() {
    for (EventStreamSet& set : sets_) {
        while (!set.empty()) forgetStream(static_cast<SemihostingEventStream&>(**set.begin()));
    }
    std::lock_guard<std::mutex> lock(callMutex_);
    // Streams may outlive the add-on and are not deleted here. A null owner makes their enable()
    // fail and their destructor return at once instead of reaching into a destroyed object.
    for (SemihostingEventStream* stream : streams_) stream->owner = nullptr;
}

void OpalInstanceSemihosting::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kInputFunctions, "OpalInstanceSemihosting");
}

void OpalInstanceSemihosting::registerEventSources(OpalInstanceEvent* events) {
    events_ = events;
    // Stops at kCall: the call extension's source is added only by enableCallExtension.
    for (uint32_t index = kInputRequest; index <= kCall; ++index) addSource(index);
}

// Needs events_ set, and index must be a row of kSources. The entry belongs to the event add-on
// and is filled in place through the reference.
void OpalInstanceSemihosting::addSource(uint32_t index) {
    const SemihostingSource& row = kSources[index];
    EventSourceEntry& entry = events_->addEventSource(row.name, false);
    for (size_t i = 0; i < row.fieldCount; ++i) {
        const SemihostingField& field = row.fields[i];
        entry.info.addField(field.name, field.type, field.size, field.description);
    }
    entry.info.hasSideEffects = row.hasSideEffects;
    if (index == kOutput) entry.info.options["useByteArray"] = useByteArrayOption();
    entry.streamCreateDelegate.set(this, &OpalInstanceSemihosting::createEventStream);
    // createEventStream is handed only the source's info, so this map is its way back from the
    // event add-on's id to the row index.
    sourceIndexByEvSrcId_[entry.info.evSrcId] = index;
}

// The checks come before the state change, so a throw leaves the extension off and a later call
// can try again. A repeated call returns early, which keeps the source and the functions from
// being registered twice.
void OpalInstanceSemihosting::enableCallExtension() {
    std::lock_guard<std::mutex> lock(callMutex_);
    if (callState_ != kExtensionOff) return;
    if (!instance_ || !events_)
        throw OpalInternalError("Semihosting call extension needs an instance and an event add-on");
    callState_ = kIdle;
    addSource(kCallExtension);
    registerAddonFunctions(*instance_, this, kCallFunctions, "OpalInstanceSemihosting");
}

uint32_t OpalInstanceSemihosting::callState() const {
    std::lock_guard<std::mutex> lock(callMutex_);
    return callState_;
}

// Called through the delegate set in addSource, with the add-on as self. For an unknown source id
// the stream argument is left untouched. On success the caller gets the raw pointer, while
// streams_ only notes it so that the add-on's destructor can clear its owner.
OpalErrorCode OpalInstanceSemihosting::createEventStream(void* self, EventStream*& stream,
                                                         const EventSourceInfo& source,
                                                         const std::vector<std::string>&) {
    auto* addon = static_cast<OpalInstanceSemihosting*>(self);
    const auto found = addon->sourceIndexByEvSrcId_.find(source.evSrcId);
    if (found == addon->sourceIndexByEvSrcId_.end()) return E_unknown_event_source;
    auto* created = new SemihostingEventStream(addon, found->second);
    {
        std::lock_guard<std::mutex> lock(addon->callMutex_);
        addon->streams_.insert(created);
    }
    stream = created;
    return E_ok;
}

// Sources other than the call extension accept a stream unconditionally. A call extension stream
// must have syncEc set and can join only while callState_ is kIdle, so enabling never changes the
// set in the middle of a call.
OpalErrorCode OpalInstanceSemihosting::enableStream(SemihostingEventStream& stream) {
    if (stream.sourceIndex != kCallExtension) {
        sets_[stream.sourceIndex].insert(&stream);
        // Kept in step with the set's size: enable() returns early for an enabled stream, so a
        // stream is not counted twice.
        if (stream.sourceIndex == kInputRequest) ++inputRequestStreams_;
        stream.enabled = true;
        return E_ok;
    }
    if (!stream.syncEc) return E_error_enabling_event_stream;
    std::lock_guard<std::mutex> lock(callMutex_);
    if (callState_ != kIdle) return E_error_enabling_event_stream;
    sets_[kCallExtension].insert(&stream);
    stream.enabled = true;
    return E_ok;
}

// Mirrors enableStream. A call extension stream is refused unless the state is kIdle, and then
// stays enabled and in its set; forgetStream is the way out that cannot be refused.
OpalErrorCode OpalInstanceSemihosting::disableStream(SemihostingEventStream& stream) {
    if (stream.sourceIndex != kCallExtension) {
        sets_[stream.sourceIndex].erase(&stream);
        if (stream.sourceIndex == kInputRequest) --inputRequestStreams_;
        stream.enabled = false;
        return E_ok;
    }
    std::lock_guard<std::mutex> lock(callMutex_);
    if (callState_ != kIdle) return E_error_disabling_event_stream;
    sets_[kCallExtension].erase(&stream);
    stream.enabled = false;
    return E_ok;
}

// For streams or an add-on being destroyed, where removal must succeed even during a call. The
// other sources can go through disableStream because it does not fail for them.
void OpalInstanceSemihosting::forgetStream(SemihostingEventStream& stream) {
    if (stream.sourceIndex != kCallExtension) {
        disableStream(stream);
        return;
    }
    std::lock_guard<std::mutex> lock(callMutex_);
    sets_[kCallExtension].erase(&stream);
    stream.enabled = false;
    // The call is waiting on this very stream, which may be about to vanish. Clearing the pointer
    // under the lock and then waking the waiters keeps them from waiting for its answer.
    if (offeredStream_ == &stream) {
        // The call goes on with the next stream.
        offeredStream_ = nullptr;
        callChanged_.notify_all();
    }
}

OpalInstanceSemihosting::SemihostingEventStream::SemihostingEventStream(OpalInstanceSemihosting* owner,
                                                                        uint32_t sourceIndex)
    : owner(owner), sourceIndex(sourceIndex) {}

// forgetStream must finish before the lock below is taken, since it may lock callMutex_ itself.
// Erasing from streams_ keeps the add-on's destructor from writing to a deleted stream.
OpalInstanceSemihosting::SemihostingEventStream::~SemihostingEventStream() {
    if (!owner) return;
    if (enabled) owner->forgetStream(*this);
    std::lock_guard<std::mutex> lock(owner->callMutex_);
    owner->streams_.erase(this);
}

OpalErrorCode OpalInstanceSemihosting::SemihostingEventStream::enable() {
    if (enabled) return E_ok;
    if (!owner) return E_error_enabling_event_stream;
    return owner->enableStream(*this);
}

OpalErrorCode OpalInstanceSemihosting::SemihostingEventStream::disable() {
    if (!enabled) return E_ok;
    // An enabled stream still has an owner: the add-on's destructor forgets enabled streams, which
    // clears the flag, before it sets owner to null.
    return owner->disableStream(*this);
}

// The map yields names in sorted order and each value is applied as it is met. With useByteArray
// and "zzz" given, useByteArray is already set when "zzz" is refused; with "abc" instead, the
// refusal comes first.
OpalErrorCode OpalInstanceSemihosting::SemihostingEventStream::setOptions(
    const std::map<std::string, OpalValue>& options, bool, std::string& message) {
    for (const auto& [name, value] : options) {
        if (name != "useByteArray") {
            message = "Unknown option '" + name + "'";
            return E_unsupported_option_name;
        }
        useByteArray = value.toBool();
    }
    return E_ok;
}

}  // namespace r0main
}  // namespace opal
