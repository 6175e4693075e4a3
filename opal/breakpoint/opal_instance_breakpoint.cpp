// The breakpoint add-on's life, its delegates and conditions, its table and
// the removal of the breakpoints of clients that leave the registry.
#include "opal/breakpoint/opal_instance_breakpoint.h"

#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

OpalInstanceBreakpoint::OpalInstanceBreakpoint(OpalInstance* instance) {
    // Without an instance the object stays unattached, and attach has to be called before requests
    // can arrive.
    if (instance) attach(instance);
}

OpalInstanceBreakpoint::~OpalInstanceBreakpoint() {
    if (!hitStreams_) return;
    // Starts from begin() each time because a successful disable is expected to take the stream
    // out of this set, which would invalidate an iterator kept across the call.
    while (!hitStreams_->empty()) {
        EventStream* first = *hitStreams_->begin();
        // A stream that refuses would be asked for ever: take it out.
        if (first->disable() != E_ok) hitStreams_->erase(first);
    }
}

// The instance must not be null. It is given this object's address for the four functions, so the
// add-on must not move.
void OpalInstanceBreakpoint::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceBreakpoint");
}

void OpalInstanceBreakpoint::setBreakpointSetDelegate(void* object,
                                                      BreakpointSetDelegate::Function function) {
    setDelegate_.set(object, function);
}

void OpalInstanceBreakpoint::setBreakpointDeleteDelegate(void* object,
                                                         BreakpointDeleteDelegate::Function function) {
    deleteDelegate_.set(object, function);
}

void OpalInstanceBreakpoint::setBreakpointHitDelegate(void* object,
                                                      BreakpointHitDelegate::Function function) {
    hitDelegate_.set(object, function);
    // Comparing with the default function lets a caller uninstall its delegate by setting the
    // default again.
    hitDelegateInstalled_ = function != &notImplementedDelegate<const BreakpointHitRecord&>;
}

void OpalInstanceBreakpoint::addCondition(const std::string& name, const std::string& type,
                                          const std::string& description,
                                          const std::vector<std::string>& bptTypes) {
    conditionInfos_.push_back({name, type, description, bptTypes});
}

// The pointer leads into the table's vector, so it must not be kept across a breakpoint_set, which
// may grow the table and move the records.
BreakpointInfo* OpalInstanceBreakpoint::getBreakpointInfo(uint64_t bptId) {
    if (bptId >= breakpoints_.size() || breakpoints_[bptId].bptId == BreakpointInfo::kNone) return nullptr;
    return &breakpoints_[bptId];
}

// Call it once per breakpoint: a second call would file the id twice, and two later breakpoints
// would then share one slot. The slot stays in the table, as removing it would shift the ids
// behind it.
void OpalInstanceBreakpoint::freeSlot(uint64_t bptId) {
    const auto set = setBy_.find(breakpoints_[bptId].instId);
    // An instance's entry goes with its last breakpoint, so setBy_ holds no empty sets. This can
    // invalidate iterators into setBy_ that a caller still has.
    if (set != setBy_.end() && set->second.erase(bptId) && set->second.empty()) setBy_.erase(set);
    actions_.erase(bptId);
    shares_.erase(bptId);
    freeIds_.push_back(bptId);
    breakpoints_[bptId].bptId = BreakpointInfo::kNone;
}

OpalErrorCode OpalInstanceBreakpoint::removeBreakpoint(uint64_t bptId) {
    // at() throws for an id beyond the table, but a free slot is not noticed here. If the delegate
    // refuses, the breakpoint, its action and its share all stay.
    const OpalErrorCode code = deleteDelegate_(breakpoints_.at(bptId));
    if (code == E_ok) freeSlot(bptId);
    return code;
}

void OpalInstanceBreakpoint::subscribeInstanceRegistryChanged() {
    // Set before the attempt, so a failed subscription is logged once and not tried again at the
    // next set.
    registryCallbackAdded_ = true;
    try {
        instance_->addInstanceRegistryChangedCallback([self = std::weak_ptr<OpalInstanceBreakpoint*>(self_)](
                                                          uint64_t,
                                                          const std::map<std::string, OpalValue>& fields,
                                                          uint64_t, uint64_t, bool, std::string&) {
            const std::shared_ptr<OpalInstanceBreakpoint*> alive = self.lock();
            return alive ? (*alive)->handleInstanceRegistryChanged(fields) : E_ok;
        });
    } catch (const OpalErrorException& error) {
        logger.warning(
            "Failed to create OPAL_INSTANCE_REGISTRY_CHANGED event stream. GlobalInstance returned %s. This "
            "instance will not be able to automatically remove breakpoints for instances that are "
            "unregistered.\n",
            error.what());
    }
}

OpalErrorCode OpalInstanceBreakpoint::handleInstanceRegistryChanged(
    const std::map<std::string, OpalValue>& fields) {
    // operator[] needs a map it may insert into, as it adds an empty value for a missing key.
    std::map<std::string, OpalValue> copy = fields;
    if (copy["EVENT"].getAsString() != "removed") return E_ok;
    const uint64_t removed = copy["INST_ID"].getAsU64();
    const auto set = setBy_.find(removed);
    if (set == setBy_.end()) return E_ok;
    // A copy, so that the delete delegate may change the table meanwhile.
    const std::vector<uint64_t> ids(set->second.begin(), set->second.end());
    for (const uint64_t bptId : ids) {
        // A delegate may have freed it, or another taken its slot, meanwhile:
        // never free an id twice.
        const BreakpointInfo* info = getBreakpointInfo(bptId);
        // If the delegate for id 3 also removed id 5 of the same list, 5 is skipped here when its
        // turn comes.
        if (!info || info->instId != removed) continue;
        // A breakpoint that the delegate refuses to delete stays in the table under the departed
        // instance, and the loop goes on with the others.
        if (deleteDelegate_(breakpoints_[bptId]) == E_ok) freeSlot(bptId);
    }
    return E_ok;
}

}  // namespace r0main
}  // namespace opal
