// The event add-on's life and its registry of event sources.
#include "opal/events/opal_instance_event.h"

#include <utility>

#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

// With null the add-on stays unattached: sources can already be registered, but attach must run
// before anything that uses instance_, such as takeStreamShare.
OpalInstanceEvent::OpalInstanceEvent(OpalInstance* instance) {
    if (instance) attach(instance);
}

OpalInstanceEvent::~OpalInstanceEvent() {
    for (EventStream*& stream : streams_) {
        // Bypasses destroyStream, whose upkeep of free ids, shares and routes is pointless for
        // members that are about to go themselves.
        if (stream) destroyEventStream(stream);
        stream = nullptr;
    }
}

void OpalInstanceEvent::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    instance->instanceEvent = this;
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceEvent");
}

EventSourceEntry& OpalInstanceEvent::addEventSource(const std::string& name, bool hidden) {
    const uint64_t evSrcId = nextEvSrcId_++;
    EventSourceEntry& entry = entries_[evSrcId];
    // When the name was already registered, only the mapping moves. The earlier entry stays under
    // its own id, where its streams still find it.
    names_[name] = evSrcId;
    entry.info.name = name;
    entry.info.isHidden = hidden;
    // Copied now: a default set later does not reach this entry.
    entry.streamCreateDelegate = defaultStreamCreateDelegate_;
    entry.info.evSrcId = evSrcId;
    return entry;
}

uint64_t OpalInstanceEvent::addEventSourceInfo(const EventSourceEntry& entry) {
    if (hasEventSource(entry.info.name)) throw OpalInternalError("Duplicate event source added");
    const uint64_t evSrcId = nextEvSrcId_++;
    // The copy's evSrcId is overwritten with the new id, so whatever the caller left in that field
    // does not matter.
    entries_.emplace(evSrcId, entry).first->second.info.evSrcId = evSrcId;
    names_[entry.info.name] = evSrcId;
    return evSrcId;
}

bool OpalInstanceEvent::hasEventSource(const std::string& name) const {
    return names_.count(name) != 0;
}

EventSourceEntry& OpalInstanceEvent::enhanceEventSource(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end())
        throw OpalInternalError("enhanceEventSource(" + name + "): Unknown event source");
    return entries_.at(found->second);
}

void OpalInstanceEvent::renameEventSource(const std::string& oldName, const std::string& newName) {
    const auto found = names_.find(oldName);
    if (found == names_.end()) {
        throw OpalInternalError("renameEventSource(" + oldName + ", " + newName + "): Unknown event source");
    }
    // Must come before the deletion below, which would otherwise take the source itself out of use
    // as the holder of the new name.
    if (oldName == newName) return;
    const uint64_t evSrcId = found->second;
    // Renaming A (id 3) to a registered B (id 7) takes 7 out of use and then maps B to 3. Entry 7
    // remains for its streams.
    if (hasEventSource(newName)) deleteEventSource(newName);
    entries_.at(evSrcId).info.name = newName;
    names_.erase(oldName);
    names_[newName] = evSrcId;
}

void OpalInstanceEvent::deleteEventSource(const std::string& name) {
    const auto found = names_.find(name);
    if (found == names_.end()) {
        // Sources may be deleted before attach, hence the check of instance_ while the message is
        // built.
        throw OpalInternalError("Internal Error: Unknown event in deleteEventSource, instance name = " +
                                (instance_ ? instance_->getInstName() : std::string()) +
                                ", event name = " + name);
    }
    const uint64_t evSrcId = found->second;
    // The entry is kept and only marked, because streams hold pointers to it.
    takeOutOfUse(evSrcId, entries_.at(evSrcId));
}

EventSourceEntry* OpalInstanceEvent::findEntry(uint64_t evSrcId) {
    const auto found = entries_.find(evSrcId);
    return found == entries_.end() ? nullptr : &found->second;
}

void OpalInstanceEvent::takeOutOfUse(uint64_t evSrcId, EventSourceEntry& entry) {
    const auto named = names_.find(entry.info.name);
    // The name may have been given to a newer source since. If it now leads to id 5, taking id 2
    // out of use must not unmap it.
    if (named != names_.end() && named->second == evSrcId) names_.erase(named);
    entry.isProxy = false;
    entry.inUse = false;
}

// Affects addEventSource only; addEventSourceInfo keeps the delegate of the entry it copies.
void OpalInstanceEvent::setDefaultStreamCreateDelegate(void* object,
                                                       StreamCreateDelegate::Function function) {
    defaultStreamCreateDelegate_.set(object, function);
}

}  // namespace r0main
}  // namespace opal
