// Register read and update events: their declarations while registers are
// added, and their finalization into event sources of the event add-on.
#include "opal/builder/opal_instance_builder.h"
#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

// Finds the declaration by a linear search over the names, or appends a new one. Reads and updates
// are kept in separate lists, so one name can stand for an event of each kind. The list holds
// unique_ptrs, so the returned pointer stays good while later declarations are appended, until
// finalization erases its entry.
RegisterEventInfo* OpalInstanceBuilder::getRegisterEvent(PendingEvents& pending, const std::string& name,
                                                         bool isRead) {
    for (const std::unique_ptr<RegisterEventInfo>& declaration : pending) {
        if (declaration->info.name == name) return declaration.get();
    }
    pending.push_back(std::make_unique<RegisterEventInfo>(makeRegisterEvent(name, isRead)));
    return pending.back().get();
}

RegisterEventInfo* OpalInstanceBuilder::getRegisterReadEvent(const std::string& name) {
    return getRegisterEvent(pendingReadEvents_, name, true);
}

RegisterEventInfo* OpalInstanceBuilder::getRegisterUpdateEvent(const std::string& name) {
    return getRegisterEvent(pendingUpdateEvents_, name, false);
}

RegisterEventInfo* OpalInstanceBuilder::openRegisterEvent(const std::string& name, bool isRead) {
    // Opening a name that is still pending makes that declaration current again, and registers
    // added next join those it already has.
    RegisterEventInfo* declaration = isRead ? getRegisterReadEvent(name) : getRegisterUpdateEvent(name);
    (isRead ? currentReadEvent_ : currentUpdateEvent_) = declaration;
    return declaration;
}

RegisterEventInfo* OpalInstanceBuilder::openRegisterEvent(const std::string& name, bool isRead,
                                                          const std::string& description) {
    RegisterEventInfo* declaration = openRegisterEvent(name, isRead);
    // An empty text keeps the description that an earlier opening gave.
    if (!description.empty()) declaration->info.description = description;
    return declaration;
}

RegisterEventInfo* OpalInstanceBuilder::openRegisterEvent(const std::string& name, bool isRead,
                                                          RegisterAccessEmitter* emitter) {
    RegisterEventInfo* declaration = openRegisterEvent(name, isRead);
    // The delegate is given the pointer as EventEmitterBase, the class its function belongs to.
    // The emitter is dereferenced below and must not be null.
    EventEmitterBase* base = emitter;
    declaration->streamCreateDelegate.set(base, &EventEmitterBase::createEventStream);
    declaration->emitter = emitter;
    emitter->instance = instance_;
    emitter->instanceEvent = getInstanceEvent();
    emitter->instanceBreakpoint = getInstanceBreakpoint();
    return declaration;
}

// Only the id is noted; the resource is looked up at finalization, so what is filled into its
// description until then still counts. A read and an update event can be current at once; with
// neither, the call does nothing.
void OpalInstanceBuilder::addRegisterToCurrentEvents(uint64_t rscId) {
    if (currentReadEvent_) currentReadEvent_->registerIds.push_back(rscId);
    if (currentUpdateEvent_) currentUpdateEvent_->registerIds.push_back(rscId);
}

void OpalInstanceBuilder::finalizeRegisterReadEvents() {
    finalizeRegisterEvents(pendingReadEvents_, currentReadEvent_, true);
}

void OpalInstanceBuilder::finalizeRegisterUpdateEvents() {
    finalizeRegisterEvents(pendingUpdateEvents_, currentUpdateEvent_, false);
}

void OpalInstanceBuilder::finalizeRegisterEvents(PendingEvents& pending, RegisterEventInfo*& current,
                                                 bool isRead) {
    // Each declaration leaves the list once it is a source, so a failure
    // leaves exactly the failing one and those after it pending.
    while (!pending.empty()) {
        finalizeRegisterEvent(pending.front().get(), isRead);
        // The current pointer must be cleared before the erase destroys the declaration, or it
        // would dangle if a later one throws.
        if (current == pending.front().get()) current = nullptr;
        pending.erase(pending.begin());
    }
    current = nullptr;
}

uint64_t OpalInstanceBuilder::finalizeRegisterEvent(RegisterEventInfo* declaration, bool isRead) {
    if (!declaration) throw OpalInternalError("No register event to finalize.");
    OpalInstanceResource* resources = getInstanceResource();
    for (uint64_t rscId : declaration->registerIds) {
        const ResourceEntry* resource = resources->getResourceInfo(rscId);
        if (!resource) throw OpalInternalError("Register event is associated with invalid resource");
        coverRegister(*declaration, *resource);
        if (declaration->emitter) {
            // The pair holds the read emitter first and the update emitter second; a later event
            // of the same kind that covers this register replaces the earlier emitter.
            RegisterEmitters& emitters = registerEmitters_[rscId];
            (isRead ? emitters.first : emitters.second) = declaration->emitter;
        }
    }
    // The source is added after the loop because the value fields have their final type and size
    // only once all registers are merged.
    const uint64_t evSrcId = getInstanceEvent()->addEventSourceInfo(*declaration);
    if (declaration->emitter) declaration->emitter->evSrcId = evSrcId;
    return evSrcId;
}

}  // namespace r0main
}  // namespace opal
