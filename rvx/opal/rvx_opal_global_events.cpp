/*
 * Lets Opal clients subscribe to an instance's event sources and sends each event to the
 * subscribers as a notification. A stream is kept in three tables, by id, by receiver and by
 * source, which change together under one mutex; the source list is fixed at construction and read
 * without it. Creation checks its arguments first, then takes budget, then enters the stream under
 * the lock. Sending copies the source's streams under the lock and encodes and sends after
 * releasing it. The global events object feeds such a service from the instance registry's
 * callbacks and closes a removed instance's streams before announcing the removal.
 */
#include "rvx/opal/rvx_opal_global_events.h"

#include <algorithm>
#include <utility>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson.h"
#include "opal/msg/opal_request_origin.h"
#include "opal/records/opal_record_codec.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_sim_time.h"

namespace rvx {

using opal::r0main::E_counter_mode_not_supported;
using opal::r0main::E_error_creating_event_stream;
using opal::r0main::E_syncEc_mode_not_supported;
using opal::r0main::E_unknown_callback_instance_id;
using opal::r0main::E_unknown_event_field;
using opal::r0main::E_unknown_event_source;
using opal::r0main::E_unknown_event_source_id;
using opal::r0main::E_unknown_event_stream_id;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::E_unsupported_option_name;
using opal::r0main::EventSourceInfo;
using opal::r0main::getWordJsonValueSize;
using opal::r0main::OpalConnectionBudget;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalErrorExceptionString;
using opal::r0main::OpalOutgoingRequest;
using opal::r0main::OpalPreEncodedKey;
using opal::r0main::OpalReceivedRequest;
using opal::r0main::OpalValue;
using opal::r0main::OpalWordJsonObjectWriter;
using opal::r0main::OpalWordJsonWriter;
using opal::r0main::streamRefusalText;
using opal::r0main::takeStreamForOrigin;

namespace {

constexpr OpalPreEncodedKey kServiceNameKey("name");
constexpr OpalPreEncodedKey kServiceEvSrcIdKey("evSrcId");
constexpr OpalPreEncodedKey kServiceEcInstIdKey("ecInstId");
constexpr OpalPreEncodedKey kServiceFieldsKey("fields");
constexpr OpalPreEncodedKey kServiceEcFuncKey("ecFunc");
constexpr OpalPreEncodedKey kServiceMinEsIdKey("minEsId");
constexpr OpalPreEncodedKey kServiceEsIdKey("esId");
constexpr OpalPreEncodedKey kServiceTimeKey("time");
constexpr OpalPreEncodedKey kServiceSInstIdKey("sInstId");
constexpr OpalPreEncodedKey kServiceOptionsKey("options");
const char kServiceClassName[] = "OpalEventService";
// The largest 64-bit number is never given as a stream id: the id after it would wrap round to 0.
constexpr uint64_t kNoStream = ~uint64_t{0};

// What these sources do not support: a creation argument refused when it
// asks for something (a flag set, a value given).
struct UnsupportedArgument {
    OpalPreEncodedKey key;
    OpalErrorCode code;
    const char* text;
};
// Creation walks this table in order, so when several of these arguments are given, the first one
// listed here decides the error code and text.
constexpr UnsupportedArgument kUnsupportedArguments[] = {
    {OpalPreEncodedKey("counter"), E_counter_mode_not_supported, "These event sources have no counter."},
    {OpalPreEncodedKey("startVal"), E_counter_mode_not_supported, "These event sources have no counter."},
    {OpalPreEncodedKey("counterMode"), E_counter_mode_not_supported, "These event sources have no counter."},
    {OpalPreEncodedKey("disable"), E_unsupported_argument_value,
     "Event streams of these sources cannot be created disabled."},
    {OpalPreEncodedKey("stop"), E_unsupported_argument_value,
     "These event sources do not stop the simulation."},
    {OpalPreEncodedKey("syncEc"), E_syncEc_mode_not_supported,
     "These event sources call their receivers asynchronously only."},
    {OpalPreEncodedKey("isProxy"), E_unsupported_argument_value,
     "These event sources have no proxy streams."},
};

const char kGetEventSourcesInfo[] = R"({
    description: 'Lists the event sources of this instance.',
    args: {instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'}},
    errors: ['E_unknown_instance_id'],
    retval: {description: 'The event sources, each with its evSrcId and fields.', type: 'EventSourceInfo[]'},
})";

const char kGetEventSourceInfo[] = R"({
    description: 'Gets the description of one event source of this instance by name.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        name: {description: 'Name of the event source.', type: 'String'},
    },
    errors: ['E_unknown_instance_id', 'E_unknown_event_source'],
    retval: {description: 'The event source with its evSrcId and fields.', type: 'EventSourceInfo'},
})";

const char kStreamCreateInfo[] = R"({
    description: 'Creates an event stream: each event of the source is sent as a notification calling ecFunc of instance ecInstId. Counters, synchronous callbacks, disabled and stopping streams, proxies and options are not supported.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        evSrcId: {description: 'Event source id.', type: 'NumberU64'},
        ecInstId: {description: 'Instance that receives the events.', type: 'NumberU64'},
        fields: {description: 'Names of the fields to send; all fields when absent.', type: 'String[]', optional: true},
        ecFunc: {description: "Function called for each event; must begin with 'ec_'. Default: 'ec_' and the source's name.", type: 'String', optional: true},
        counter: {description: 'Not supported.', type: 'Boolean', optional: true},
        startVal: {description: 'Not supported.', type: 'NumberU64', optional: true},
        counterMode: {description: 'Not supported.', type: 'Object', optional: true},
        disable: {description: 'Not supported.', type: 'Boolean', optional: true},
        stop: {description: 'Not supported.', type: 'Boolean', optional: true},
        syncEc: {description: 'Not supported.', type: 'Boolean', optional: true},
        options: {description: 'No options are supported: an empty Object only.', type: 'Object', optional: true},
        minEsId: {description: 'Smallest event stream id to give.', type: 'NumberU64', optional: true},
        isProxy: {description: 'Not supported.', type: 'Boolean', optional: true},
    },
    errors: ['E_unknown_instance_id', 'E_unknown_event_source_id', 'E_unknown_event_field', 'E_unknown_callback_instance_id', 'E_unsupported_argument_value', 'E_counter_mode_not_supported', 'E_syncEc_mode_not_supported', 'E_unsupported_option_name', 'E_error_creating_event_stream'],
    retval: {description: 'The new event stream id.', type: 'NumberU64'},
})";

const char kStreamDestroyInfo[] = R"({
    description: 'Destroys an event stream of this instance.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        esId: {description: 'Event stream id.', type: 'NumberU64'},
    },
    errors: ['E_unknown_instance_id', 'E_unknown_event_stream_id'],
    retval: {type: 'Null'},
})";

// The sources with each evSrcId set to its index.
std::vector<EventSourceInfo> numbered(std::vector<EventSourceInfo> sources) {
    // The index doubles as the id, so that evSrcId can index both sources_ and bySource_ directly,
    // without a search.
    for (size_t index = 0; index < sources.size(); ++index) sources[index].evSrcId = index;
    return sources;
}

[[noreturn]] void refuseCreation(OpalErrorCode code, const std::string& text) {
    throw OpalErrorExceptionString(code, text, std::string());
}

// Whether an optional argument asks for anything: a flag that is true, a
// number that is not 0, any other value that is present.
bool asksFor(OpalReceivedRequest& request, const OpalPreEncodedKey& key) {
    // Nearly always absent: looked for before a value is made to read it into.
    if (!request.getParams().findMember(key)) return false;
    // A client that spells out the defaults is accepted: counter false or startVal 0 asks for
    // nothing, while startVal 5 is refused. A present value of another type, such as a String,
    // counts as asking whatever it holds.
    OpalValue value;
    request.getParams().getOptionalValue(key, value);
    const OpalValue::Type type = value.getType();
    return type == OpalValue::Boolean || type == OpalValue::NumberU64 ? value.toBool() : true;
}

// The field indices a stream sends: the named ones in source order, all
// without a list.
std::vector<size_t> selectFields(const EventSourceInfo& source, OpalReceivedRequest& request) {
    // Holds indices rather than names, so that emit can go through the source's fields without
    // looking names up. They stay valid because sources_ does not change after construction.
    std::vector<size_t> selected;
    // An absent list and an empty one differ: absent selects every field, whereas an empty list
    // selects none and the stream's events then carry an empty fields object.
    if (!request.getParams().findMember(kServiceFieldsKey)) {
        for (size_t index = 0; index < source.fields.size(); ++index) selected.push_back(index);
        return selected;
    }
    std::vector<std::string> names;
    request.getMandatoryArgWith(kServiceFieldsKey, names,
                                [](opal::r0main::OpalWordJsonReader& reader, std::vector<std::string>& out) {
                                    reader.readStringArray(out);
                                });
    for (const std::string& name : names) {
        auto field = std::find_if(source.fields.begin(), source.fields.end(),
                                  [&](const opal::r0main::EventFieldInfo& f) { return f.name == name; });
        // One unknown name refuses the whole creation; the known names before it are not kept.
        if (field == source.fields.end())
            refuseCreation(E_unknown_event_field,
                           "Unknown event field '" + name + "' of event source '" + source.name + "'");
        selected.push_back(static_cast<size_t>(field - source.fields.begin()));
    }
    // Puts the request's order into source order and drops repeats. Asking for INST_ID, EVENT,
    // INST_ID at the registry source collects 1, 0, 1 and leaves 0, 1, so no event writes the same
    // key twice.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

}  // namespace

// bySource_ gets its size from sources_, which works because sources_ is declared, and so
// initialized, before it. There is one set per source from the start, and the vector is not
// resized later, so a checked evSrcId is a valid index into both.
OpalEventService::OpalEventService(opal::r0main::OpalInstance& instance, std::vector<EventSourceInfo> sources,
                                   const OpalInstanceRegistry* registry)
    : instance_(instance),
      sources_(numbered(std::move(sources))),
      registry_(registry),
      bySource_(sources_.size()) {
    // The handlers are registered with this object's address, so the service must stay where it
    // was built; its copy operations are deleted for the same reason to hold.
    auto& decoder = instance.functionDecoder;
    decoder.registerFunction(this, "event_getEventSources", &OpalEventService::event_getEventSources,
                             kGetEventSourcesInfo, kServiceClassName);
    decoder.registerFunction(this, "event_getEventSource", &OpalEventService::event_getEventSource,
                             kGetEventSourceInfo, kServiceClassName);
    decoder.registerFunction(this, "eventStream_create", &OpalEventService::eventStream_create,
                             kStreamCreateInfo, kServiceClassName);
    decoder.registerFunction(this, "eventStream_destroy", &OpalEventService::eventStream_destroy,
                             kStreamDestroyInfo, kServiceClassName);
}

// Takes the lock because emit may be reading ticks_ on another thread.
void OpalEventService::setTimeSource(std::function<uint64_t()> ticks) {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_ = std::move(ticks);
}

// Needs no lock: sources_ is const, and the stream tables are not looked at.
void OpalEventService::event_getEventSources(OpalReceivedRequest& request) {
    opal::r0main::writeRecordArray(request.beginResponse(), sources_, opal::r0main::writeEventSourceInfo);
    request.finishResponse(*instance_.sendInterface);
}

void OpalEventService::event_getEventSource(OpalReceivedRequest& request) {
    std::string name;
    request.getMandatoryArg(kServiceNameKey, name);
    auto source = std::find_if(sources_.begin(), sources_.end(),
                               [&](const EventSourceInfo& info) { return info.name == name; });
    // The name must match exactly. The exception leaves before beginResponse, so no half-written
    // answer exists.
    if (source == sources_.end())
        throw OpalErrorExceptionString(E_unknown_event_source, "Unknown event source", std::string());
    opal::r0main::writeEventSourceInfo(request.beginResponse(), *source);
    request.finishResponse(*instance_.sendInterface);
}

// Refusals are thrown, and each one comes before the first table is changed, so a refused creation
// leaves no entry behind. The cheap argument checks run before budget is taken, and the checks
// that depend on other streams run last, under the lock.
void OpalEventService::eventStream_create(OpalReceivedRequest& request) {
    uint64_t evSrcId = 0;
    uint64_t receiver = 0;
    uint64_t minEsId = 0;
    request.getMandatoryArgU64(kServiceEvSrcIdKey, evSrcId);
    request.getMandatoryArgU64(kServiceEcInstIdKey, receiver);
    // Must come before sources_ is indexed on the next line.
    if (evSrcId >= sources_.size()) refuseCreation(E_unknown_event_source_id, "Unknown event source id");
    const EventSourceInfo& source = sources_[evSrcId];
    // Records the requesting connection as owner, which eventStream_destroy later compares with
    // its caller. The share stays empty until the budget has been granted.
    Stream stream{evSrcId, receiver, std::string(), selectFields(source, request), request.owner(), {}};
    // For the source OPAL_SHUTDOWN_LEAVE the default is ec_OPAL_SHUTDOWN_LEAVE. The default passes
    // through the two checks below as well.
    if (!request.getArgString(kServiceEcFuncKey, stream.ecFunc)) stream.ecFunc = "ec_" + source.name;
    // Names shorter than the prefix are refused too: compare looks at up to three characters, and
    // "ec" does not equal "ec_".
    if (stream.ecFunc.compare(0, 3, "ec_") != 0)
        refuseCreation(E_unsupported_argument_value, "ecFunc must always start with 'ec_'");
    // The limit includes the prefix. The name is stored with the stream and written into each of
    // its events, so its length is paid for repeatedly.
    if (stream.ecFunc.size() > kMaxEcFuncBytes)
        refuseCreation(E_unsupported_argument_value,
                       "ecFunc must not exceed " + std::to_string(kMaxEcFuncBytes) + " bytes");
    for (const UnsupportedArgument& argument : kUnsupportedArguments)
        if (asksFor(request, argument.key)) refuseCreation(argument.code, argument.text);
    std::map<std::string, OpalValue> options;
    // An empty options object is accepted. Otherwise the error names the first key in the map's
    // sorted order, which need not be the first one in the request.
    if (request.getArgMap(kServiceOptionsKey, options) && !options.empty())
        refuseCreation(E_unsupported_option_name, "Unsupported option '" + options.begin()->first + "'");
    // Without the argument minEsId keeps its 0 and has no effect, since nextEsId_ starts at 1.
    request.getArgU64(kServiceMinEsIdKey, minEsId);
    // A receiver belonging to someone else gets the same code and text as one that is not
    // registered, so the answer does not tell the two apart.
    if (!request.isCallersInstance(receiver))
        refuseCreation(E_unknown_callback_instance_id, "Unknown callback instance id");
    // Counted as a stream of any other instance is.
    OpalConnectionBudget::Share share;
    OpalConnectionBudget::Refusal refusal;
    // The stream is charged a fixed amount plus the size of the request's first value, counted in
    // 8-byte words: a request of 20 words adds 160 bytes to kStreamBytes. Long field lists and
    // callback names therefore cost more.
    const uint64_t words = getWordJsonValueSize(request.getMessage()[0]);
    if (!takeStreamForOrigin(request.origin(), instance_.getInstId(),
                             OpalConnectionBudget::kStreamBytes + words * sizeof(uint64_t), share, refusal))
        refuseCreation(E_error_creating_event_stream, streamRefusalText(refusal));
    // emit copies whole Stream objects, and the shared pointer lets those copies hold the one
    // Share instead of each needing its own. It lasts until the table entry and the last copy are
    // gone.
    stream.share = std::make_shared<const OpalConnectionBudget::Share>(std::move(share));

    uint64_t esId = 0;
    {
        // This lock is held while the registry is asked about the receiver, and the registry's
        // removal callback takes it in closeStreamsOf. That callback must therefore not run under
        // a lock that isRegistered needs, or two threads could block each other.
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked under the table's lock: a receiver removed afterwards takes
        // the new stream with it.
        if (registry_ && !registry_->isRegistered(receiver))
            refuseCreation(E_unknown_callback_instance_id, "Unknown callback instance id");
        // Looked up with find, since operator[] would leave an empty set behind when the creation
        // is refused.
        const auto held = byReceiver_.find(receiver);
        if (held != byReceiver_.end() && held->second.size() >= kMaxStreamsPerReceiver)
            refuseCreation(E_error_creating_event_stream,
                           "Instance " + std::to_string(receiver) + " already holds 256 event streams here.");
        // Ids only grow and are not reused. With nextEsId_ at 5, a minEsId of 100 gives 100 and
        // moves the counter to 101; a following minEsId of 50 then gives 101.
        esId = std::max(nextEsId_, minEsId);
        // Tested before the addition below, which would otherwise wrap nextEsId_ to 0.
        if (esId == kNoStream) refuseCreation(E_error_creating_event_stream, "No event stream id left.");
        nextEsId_ = esId + 1;
        // The id goes into all three tables under the same lock. emit and closeStreamsOf look ids
        // up in the others without checking, so an entry missing from one table would break them.
        bySource_[stream.evSrcId].insert(esId);
        streams_.emplace(esId, std::move(stream));
        byReceiver_[receiver].insert(esId);
    }
    // Answered after the lock is released, so that encoding and sending do not hold up other users
    // of the table.
    request.beginResponse().writeU64(esId);
    request.finishResponse(*instance_.sendInterface);
}

void OpalEventService::eventStream_destroy(OpalReceivedRequest& request) {
    uint64_t esId = 0;
    request.getMandatoryArgU64(kServiceEsIdKey, esId);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Another connection's stream is as unknown to it as none.
        const auto stream = streams_.find(esId);
        // The ownership test needs the stream's entry, so lookup, test and removal share one lock;
        // otherwise the iterator could be invalidated in between.
        if (stream == streams_.end() || !request.mayTouch(stream->second.owner))
            throw OpalErrorExceptionString(E_unknown_event_stream_id, "Unknown event stream id",
                                           std::string());
        erase(stream);
    }
    request.setOkResponse();
    request.finishResponse(*instance_.sendInterface);
}

size_t OpalEventService::emit(uint64_t evSrcId, const std::map<std::string, OpalValue>& fields) {
    if (evSrcId >= sources_.size()) return 0;
    // Works on copies so that nothing is sent while the lock is held; a send that led back into
    // this service would block on the mutex. A stream destroyed after the copy was made can still
    // get this one event.
    std::vector<std::pair<uint64_t, Stream>> reached;
    uint64_t time = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The set is sorted, so streams are served by ascending id. The at call finds each id
        // because bySource_ and streams_ are changed together.
        for (const uint64_t esId : bySource_[evSrcId]) reached.emplace_back(esId, streams_.at(esId));
        // Read once, so all streams get the same time for one event. The function runs under the
        // lock and must not call back into this service, since std::mutex is not recursive.
        if (ticks_) time = ticks_();
    }
    const EventSourceInfo& source = sources_[evSrcId];
    // Global events are the program's own emission.
    const opal::r0main::OpalProgramWork program(nullptr);
    for (const auto& [esId, stream] : reached) {
        OpalOutgoingRequest event;
        event.beginRequest(stream.ecFunc, stream.receiver);
        // Events are notifications: no answer from the receiver is awaited.
        event.expectsResponse = false;
        OpalWordJsonObjectWriter& params = event.getParams();
        params.addU64(kServiceEsIdKey, esId);
        // The nested object is written through the underlying writer, which params does not see.
        // Its member therefore has to be counted by hand once the object is closed, and each field
        // inside it likewise; a skipped countMember would leave the count wrong.
        OpalWordJsonWriter& writer = *params.getWriter();
        writer.writeKey(kServiceFieldsKey);
        OpalWordJsonObjectWriter object = writer.beginObject();
        for (size_t index : stream.fields) {
            const std::string& name = source.fields[index].name;
            // A selected field the caller gave no value for is still sent, with a default
            // OpalValue, so a stream's events always have the same keys.
            auto value = fields.find(name);
            writer.writeString(name);
            writer.writeValue(value == fields.end() ? OpalValue() : value->second);
            object.countMember();
        }
        // The inner object must be closed before params receives its next member.
        object.close();
        params.countMember();
        params.addU64(kServiceTimeKey, time);
        params.addU64(kServiceSInstIdKey, instance_.getInstId());
        instance_.sendRequest(event, opal::r0main::OpalRequestChannel::Event);
    }
    // Counts the streams copied above, not confirmed deliveries.
    return reached.size();
}

void OpalEventService::closeStreamsOf(uint64_t instId) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto held = byReceiver_.find(instId);
    if (held == byReceiver_.end()) return;
    // Does not use erase(): that would remove ids from the very set this loop walks, and finally
    // the set itself. Here the set is dropped as a whole after the loop.
    for (const uint64_t esId : held->second) {
        const auto stream = streams_.find(esId);
        bySource_[stream->second.evSrcId].erase(esId);
        streams_.erase(stream);
    }
    byReceiver_.erase(held);
}

void OpalEventService::erase(std::map<uint64_t, Stream>::iterator stream) {
    // The entry in streams_ goes last, because the receiver, source and id are read through the
    // iterator until then. A receiver's set is removed when it becomes empty, so byReceiver_ lists
    // only instances that hold streams.
    const auto held = byReceiver_.find(stream->second.receiver);
    if (held != byReceiver_.end() && held->second.erase(stream->first) && held->second.empty())
        byReceiver_.erase(held);
    bySource_[stream->second.evSrcId].erase(stream->first);
    streams_.erase(stream);
}

bool OpalEventService::hasStreams(uint64_t evSrcId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unknown source yields false. The answer may be outdated as soon as the lock is released,
    // so it serves to skip work; emit looks at the table again.
    return evSrcId < bySource_.size() && !bySource_[evSrcId].empty();
}

size_t OpalEventService::streamCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_.size();
}

namespace {

// These constants are positions in the list built below and become the evSrcId values, so they
// must stay in step with its size.
constexpr uint64_t kShutdownLeaveSource = 0;
constexpr uint64_t kRegistryChangedSource = 1;

std::vector<EventSourceInfo> globalEventSources() {
    std::vector<EventSourceInfo> sources(2);
    // This source has no fields, so its events carry an empty fields object beside esId, time and
    // sInstId.
    sources[kShutdownLeaveSource].name = "OPAL_SHUTDOWN_LEAVE";
    sources[kShutdownLeaveSource].description = "The Opal system shuts down: every instance leaves.";
    EventSourceInfo& changed = sources[kRegistryChangedSource];
    changed.name = "OPAL_INSTANCE_REGISTRY_CHANGED";
    changed.description = "An instance was added to or removed from the instance registry.";
    // The field names must match the keys used in registryChanged: emit looks values up by name
    // and sends a default value for one it does not find.
    changed.addField("EVENT", "string", 0, "\"added\" or \"removed\".");
    changed.addField("INST_ID", "uint", 8, "Instance id of the instance added or removed.");
    changed.addField("INST_NAME", "string", 0, "Name of the instance added or removed.");
    return sources;
}

}  // namespace

OpalGlobalEvents::OpalGlobalEvents(OpalRouter& router, OpalSimulationTime* time)
    : router_(router),
      time_(time),
      service_(router.globalInstance(), globalEventSources(), &router.registry()) {
    if (time_) service_.setTimeSource([time] { return time->ticks(); });
    // Comes last, when service_ is complete, because the registry's callbacks use it.
    router_.registry().setListener(this);
}

OpalGlobalEvents::~OpalGlobalEvents() {
    // Detaches before the members are destroyed, so that no later registry change reaches a
    // destroyed service_.
    router_.registry().setListener(nullptr);
}

void OpalGlobalEvents::sendShutdownLeave() {
    service_.emit(kShutdownLeaveSource, {});
}

void OpalGlobalEvents::closeStreamsOf(uint64_t instId) {
    service_.closeStreamsOf(instId);
    // The simulation-time instance keeps its own stream table, which the registry does not notify
    // separately here.
    if (time_) time_->events().closeStreamsOf(instId);
}

void OpalGlobalEvents::instanceAdded(uint64_t instId, const std::string& name) {
    registryChanged("added", instId, name);
}

void OpalGlobalEvents::instanceRemoved(uint64_t instId, const std::string& name) {
    // Closing first keeps the removed instance from being sent news of its own removal. If it held
    // the only stream on that source, hasStreams is then false and no event is made.
    closeStreamsOf(instId);
    registryChanged("removed", instId, name);
}

void OpalGlobalEvents::registryChanged(const char* event, uint64_t instId, const std::string& name) {
    // Its fields are made only for a stream to send them to.
    if (!service_.hasStreams(kRegistryChangedSource)) return;
    service_.emit(kRegistryChangedSource, {{"EVENT", OpalValue::fromString(event)},
                                           {"INST_ID", OpalValue::fromU64(instId)},
                                           {"INST_NAME", OpalValue::fromString(name)}});
}

}  // namespace rvx
