// The hit side of the breakpoint add-on: the source "OPAL_BREAKPOINT_HIT",
// the action run on each hit, the hit events and the stop after a hit.
#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {

// One field of the hit source. The size is in bytes, with 0 for strings, whose length varies.
struct HitFieldRow {
    const char* name;
    const char* type;
    uint64_t size;
    const char* description;
};

// The hit source's fields, in the order it describes them.
constexpr HitFieldRow kHitFields[] = {
    {"BPT_ID", "uint", 8, "Breakpoint id of the breakpoint which was hit."},
    {"PC", "uint", 8, "PC value when the breakpoint was hit."},
    {"PC_SPACE_ID", "uint", 8, "Memory space id of the PC value when the breakpoint was hit."},
    {"ACCESS_ADDR", "uint", 8, "Address of the access which hit a data breakpoint."},
    {"ACCESS_SIZE", "uint", 8, "Size in bytes of the access which hit a data breakpoint."},
    {"ACCESS_RW", "string", 0,
     "Either \"r\" or \"w\": rwMode of the access which hit a data or register breakpoints."},
    {"ACCESS_DATA", "uint", 8,
     "Array of NumberU64. Transferred read-data or write-data of the access which hit a data breakpoint."},
    {"TYPE", "string", 0, "Breakpoint type. Is one of: code, data, register or opcode."},
    {"DONTSTOP", "bool", 1, "If true: The simulation time did not stop because of this breakpoint hit."},
    {"RESOURCE_ID", "uint", 8, "Resource ID of the register for which register breakpoint was hit."},
};

constexpr uint64_t kSimulationTimeInstId = 1;
constexpr OpalPreEncodedKey kStopMethod("simulationTime_stop");
constexpr OpalPreEncodedKey kEnableMethod("eventStream_enable");
constexpr OpalPreEncodedKey kDisableMethod("eventStream_disable");
constexpr OpalPreEncodedKey kActionMethod("eventStream_action");

}  // namespace

void OpalInstanceBreakpoint::setEventHandler(OpalInstanceEvent* events) {
    // Checked before anything is registered, so a second call leaves the first registration as it
    // was. Until the first call hitStreams_ is null: hits still run their actions but send no
    // events.
    if (hitStreams_) throw OpalInternalError("Breakpoint event handler is already set");
    EventSourceEntry& source = events->addEventSource(kHitSourceName, false);
    source.info.description = "This event is generated whenever a breakpoint is hit.";
    for (const HitFieldRow& field : kHitFields)
        source.info.addField(field.name, field.type, field.size, field.description);
    // The source keeps a pointer to this object and passes it back as `self`, so the object must
    // still exist whenever a stream is created.
    source.streamCreateDelegate.set(this, &OpalInstanceBreakpoint::createHitEventStream);
    hitStreams_ = std::make_unique<EventStreamSet>();
    events_ = events;
}

OpalErrorCode OpalInstanceBreakpoint::createHitEventStream(void* self, EventStream*& stream,
                                                           const EventSourceInfo&,
                                                           const std::vector<std::string>&) {
    // The cast undoes the untyped pointer given to the delegate in setEventHandler(). The stream
    // is built on hitStreams_, the set that the report functions write to.
    stream = new OpalEventStream(static_cast<OpalInstanceBreakpoint*>(self)->hitStreams_.get());
    return E_ok;
}

// Sends the action as a request to this same instance and gives every outcome as an error code, so
// that beginBreakpointHit() can decide what becomes of the breakpoint.
OpalErrorCode OpalInstanceBreakpoint::runAction(const FiledAction& filed) {
    const BreakpointAction& action = filed.action;
    const std::string& text = action.action;
    // Searching backwards from position 0 tests only the start of the text. A name without the
    // prefix is refused before any request is built.
    if (text.rfind(kActionPrefix, 0) != 0) return E_unsupported_argument_combination;
    const uint64_t self = instance_->getInstId();
    OpalOutgoingRequest request;
    // Enabling and disabling need only the stream id. Any other name with the prefix goes out as
    // eventStream_action, with the whole action as a second parameter that carries the name.
    if (text == "eventStream_enable" || text == "eventStream_disable") {
        request.beginRequest(text == "eventStream_enable" ? kEnableMethod : kDisableMethod, self);
        request.getParams().addU64(kEsId, action.esId);
    } else {
        request.beginRequest(kActionMethod, self);
        OpalWordJsonObjectWriter& params = request.getParams();
        params.addU64(kEsId, action.esId);
        params.getWriter()->writeKey(kAction);
        writeBreakpointAction(*params.getWriter(), action);
        // The key and value went through the raw writer, so the object has to be told of this
        // member separately.
        params.countMember();
    }
    request.finishMessage();
    // For the connection that set the breakpoint (null: the program's own),
    // whichever request caused the hit: its streams are all it may touch.
    const OpalProgramWork acting(filed.owner.get());
    try {
        // A refused request leaves its code in the request, while a thrown error brings its own;
        // both end as a plain return value, and the hit can still be reported.
        return instance_->sendRequest(request, OpalRequestChannel::Event) ? E_ok : request.errorCode;
    } catch (const OpalErrorException& failure) {
        return failure.getErrorCode();
    }
}

// Runs the breakpoint's action, then opens a hit event and writes the fields common to all types.
// True means that the event is open: the caller adds its own fields and must call emitEventEnd().
// False means that nothing was opened, so the caller must write nothing.
bool OpalInstanceBreakpoint::beginBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc,
                                                uint64_t pcSpaceId) {
    // Also guards the indexing of breakpoints_ further down.
    if (!getBreakpointInfo(bptId)) {
        logger.error("OpalInstanceBreakpoint::beginBreakpointHit(): unknown breakpoint id %llu\n",
                     static_cast<unsigned long long>(bptId));
        return false;
    }
    const auto action = actions_.find(bptId);
    if (action != actions_.end()) {
        // A copy: a failing action, or a request delivered while it waits,
        // takes its entry (and the owner it keeps) away.
        const FiledAction filed = action->second;
        const std::string& text = filed.action.action;
        const OpalErrorCode code = runAction(filed);
        // Any failure costs the breakpoint its place, so a broken action is not run again on each
        // hit. The rate limit holds back only the log line; the removal happens either way.
        if (uint64_t held = 0; code != E_ok) {
            // Each breakpoint fails once, but a debugger may set any number.
            if (kindLineRate(OpalLineKind::FailedBreakpointActions)
                    .admitFrom(logger.lineSource.writer(), held))
                logger.warning(
                    "OpalInstanceBreakpoint::beginBreakpointHit(): breakpoint action '%s' failed (%s), "
                    "deleting breakpoint%s\n",
                    text.c_str(), getErrorCodeName(code), heldBackText(held).c_str());
            // A request delivered while the action waited may have deleted it.
            const OpalErrorCode removal = getBreakpointInfo(bptId) ? removeBreakpoint(bptId) : E_ok;
            if (removal != E_ok) {
                logger.warning(
                    "OpalInstanceBreakpoint::beginBreakpointHit(): "
                    "deleting breakpoint failed (%s), disabling action\n",
                    getErrorCodeName(removal));
                // The breakpoint could not be removed and will go on hitting, so at least its
                // action is dropped; later hits find no entry and skip the request.
                actions_.erase(bptId);
            }
        }
    }
    // A breakpoint its action removed keeps its slot's contents.
    const BreakpointInfo& info = breakpoints_[bptId];
    // noCallback silences the event but not the action, which has already run by now. The slot is
    // read only at this point because requests delivered during the action may have changed the
    // breakpoints.
    if (info.noCallback || !hitStreams_ || hitStreams_->empty()) return false;
    hitStreams_->emitEventBegin(time, pc);
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64("PC", pc); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64("BPT_ID", bptId); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldString("TYPE", info.type); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64("PC_SPACE_ID", pcSpaceId); });
    // Written only when true, so an event without DONTSTOP belongs to a breakpoint that stops the
    // simulation.
    if (info.dontStop)
        hitStreams_->writeFields([](EventStream& stream) { stream.writeFieldBool("DONTSTOP", true); });
    return true;
}

void OpalInstanceBreakpoint::reportBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc,
                                                 uint64_t pcSpaceId) {
    // Adds no fields of its own, so the event can be closed at once.
    if (beginBreakpointHit(bptId, time, pc, pcSpaceId)) hitStreams_->emitEventEnd();
}

void OpalInstanceBreakpoint::reportDataBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc,
                                                     uint64_t pcSpaceId, uint64_t accessAddr,
                                                     uint64_t accessSize, const std::string& accessRw,
                                                     const std::vector<uint64_t>& data) {
    // On false no event is open, and the access fields would belong to nothing.
    if (!beginBreakpointHit(bptId, time, pc, pcSpaceId)) return;
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64("ACCESS_ADDR", accessAddr); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64("ACCESS_SIZE", accessSize); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldString("ACCESS_RW", accessRw); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64Array("ACCESS_DATA", data); });
    hitStreams_->emitEventEnd();
}

// Works like the data variant, but names the register by its resource id where that one gives an
// address and a size.
void OpalInstanceBreakpoint::reportRegisterBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc,
                                                         uint64_t pcSpaceId, const std::string& accessRw,
                                                         const std::vector<uint64_t>& data) {
    if (!beginBreakpointHit(bptId, time, pc, pcSpaceId)) return;
    // The slot's rscId, also when the breakpoint's failed action removed it.
    const uint64_t rscId = breakpoints_[bptId].rscId;
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64("RESOURCE_ID", rscId); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldString("ACCESS_RW", accessRw); });
    hitStreams_->writeFields([&](EventStream& stream) { stream.writeFieldU64Array("ACCESS_DATA", data); });
    hitStreams_->emitEventEnd();
}

void OpalInstanceBreakpoint::handleBreakpointHit(const BreakpointHitRecord& hit) {
    // An installed delegate takes over completely: it gets every hit, also those of breakpoints
    // with dontStop, and the default stop below is not sent.
    if (hitDelegateInstalled_) {
        hitDelegate_(hit);
        return;
    }
    // The range check must come first, since it protects the indexing: with three slots, ids 0 to
    // 2 go on to the dontStop test and id 3 returns.
    if (hit.bptId >= breakpoints_.size() || breakpoints_[hit.bptId].dontStop) return;
    // The board's own stop, which every connection may ask for: it carries
    // no connection's authority, whichever request ran into the hit.
    const OpalProgramWork program(nullptr);
    OpalOutgoingRequest stop;
    // The stop goes to the simulation time instance, not to the one that owns the breakpoint,
    // because it halts time for the whole simulation.
    stop.beginRequest(kStopMethod, kSimulationTimeInstId);
    instance_->sendRequest(stop, OpalRequestChannel::Raising);
}

}  // namespace r0main
}  // namespace opal
