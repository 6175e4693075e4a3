/*
 * Keeps a component's trace sources in a visible and a hidden list and looks them up by position
 * or name. Registration only appends and marks the list unsorted; the next lookup sorts it. A
 * third list records which sources the registry must delete. Target information is cached after
 * the first successful query, and a debug-and-trace instance, once attached, is passed on to
 * present and later sources.
 */
#include "framework/trace/component_trace.h"

#include <algorithm>
#include <cstring>

#include "debug/core/qedi_base_view.h"
#include "debug/core/text_field.h"
#include "framework/trace/environment_number.h"
#include "framework/trace/event_source_base.h"

namespace loom {

namespace {

constexpr uint32_t kTraceInterfaceRevision = 2;

// Compares by strcmp as sortedBefore does; the binary search in findByName depends on both using
// the same order.
bool nameBelow(const EventSourceBase* source, const char* name) {
    return std::strcmp(source->getName(), name) < 0;
}

bool sortedBefore(const EventSourceBase* a, const EventSourceBase* b) {
    return std::strcmp(a->getName(), b->getName()) < 0;
}

// The instance name of the debug interface behind `registry`; empty without one.
std::string instanceNameOf(ComponentTrace& registry) {
    // The registry does not answer this name itself, so the request goes on to its debug
    // interface, if one is set.
    const QEDIBaseView* base = qediBaseView(registry.findInterface("quorix.QEDI2", 0, nullptr));
    return base != nullptr ? base->getInstanceName() : std::string();
}

}  // namespace

ComponentTrace::ComponentTrace() {
    refreshShowHidden();
}

ComponentTrace::ComponentTrace(const char* typeName, const char* version) : ComponentTrace() {
    copyToField1024(targetInfo().targetName, typeName != nullptr ? typeName : "");
    copyToField1024(targetInfo().version, version != nullptr ? version : "");
    // Marks the given names as final: fetchTargetInfo then returns at once and never asks a debug
    // interface, even one set later.
    targetInfoValid_ = 1;
}

// Deletes only adopted sources; those registered through the add methods stay with their owner.
ComponentTrace::~ComponentTrace() {
    for (EventSourceBase* source : owned_) delete source;
}

void ComponentTrace::refreshShowHidden() {
    long long value = 0;
    // When no number is read, the earlier setting stays. A change affects later registrations
    // only, since sources already listed are not moved.
    if (readEnvironmentNumber("GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES", value)) showHidden_ = value != 0 ? 1 : 0;
}

quorix::CAInterface* ComponentTrace::findInterface(const char* name, uint32_t minRevision,
                                                   uint32_t* revision) {
    // A minimum revision of 1 or 2 is answered here with 2. A minimum of 3, or another name, goes
    // to the debug interface, and revision is left untouched when there is none.
    if (name != nullptr && std::strcmp(name, "ComponentTraceInterface1") == 0 &&
        minRevision <= kTraceInterfaceRevision) {
        if (revision != nullptr) *revision = kTraceInterfaceRevision;
        return this;
    }
    return debugInterface_ != nullptr ? debugInterface_->findInterface(name, minRevision, revision) : nullptr;
}

// Sorting on demand lets many registrations share one sort. A source's position can therefore
// change after another one is registered.
void ComponentTrace::sortWhenNeeded() {
    if (!visibleSorted_) {
        std::sort(visible_.begin(), visible_.end(), sortedBefore);
        visibleSorted_ = 1;
    }
    if (!hiddenSorted_) {
        std::sort(hidden_.begin(), hidden_.end(), sortedBefore);
        hiddenSorted_ = 1;
    }
}

EventSourceBase* ComponentTrace::at(const SourceList& list, int32_t position) {
    if (position < 0 || static_cast<std::size_t>(position) >= list.size()) return nullptr;
    return list[position];
}

// The list must already be sorted. In a list of "a" and "c", a search for "b" stops at "c", fails
// the equality test and returns the end.
ComponentTrace::SourceList::const_iterator ComponentTrace::findByName(const SourceList& list,
                                                                      const char* name) {
    auto it = std::lower_bound(list.begin(), list.end(), name, nameBelow);
    if (it != list.end() && std::strcmp((*it)->getName(), name) == 0) return it;
    return list.end();
}

uint32_t ComponentTrace::getNumberOfTraceSources() {
    return static_cast<uint32_t>(visible_.size());
}

QTX::v1::TraceSource* ComponentTrace::getTraceSource(int32_t position) {
    sortWhenNeeded();
    return at(visible_, position);
}

QTX::v1::TraceSource* ComponentTrace::getTraceSourceByName(const char* name) {
    if (name == nullptr) return nullptr;
    sortWhenNeeded();
    // The visible list is searched first, so a visible source wins over a hidden one of the same
    // name.
    auto it = findByName(visible_, name);
    if (it != visible_.end()) return *it;
    it = findByName(hidden_, name);
    return it != hidden_.end() ? *it : nullptr;
}

void* ComponentTrace::reservedOperation() {
    return nullptr;
}

const char* ComponentTrace::getTargetName() {
    fetchTargetInfo();
    return targetInfo().targetName;
}

const char* ComponentTrace::getTargetVersion() {
    fetchTargetInfo();
    return targetInfo().version;
}

// Empties both strings before asking, so the name getters return empty text without a debug
// interface. A failure is not cached, and the next call asks again.
uint32_t ComponentTrace::fetchTargetInfo() {
    if (targetInfoValid_) return 1;
    quorix::QEDITargetInfo_t& info = targetInfo();
    info.targetName[0] = 0;
    info.version[0] = 0;
    if (debugInterface_ == nullptr) return 0;
    const quorix::QEDIReturn_t status = debugInterface_->QEDIGetTargetInfo(&info);
    if (status != quorix::QEDI_RET_OK) return status;
    targetInfoValid_ = 1;
    return 1;
}

// The record is never replaced once made, so pointers returned by the name getters stay valid as
// long as the registry lives, though a repeated fetch may rewrite the text.
quorix::QEDITargetInfo_t& ComponentTrace::targetInfo() {
    if (!targetInfo_) targetInfo_ = std::make_unique<quorix::QEDITargetInfo_t>();
    return *targetInfo_;
}

void ComponentTrace::addEventSource(EventSourceBase* source) {
    source->setRegistry(this, false);
    // attachOpalInstance walks the lists only once, so a source registered after it has to be
    // published here.
    if (opalInstance_ != nullptr) source->attachOpalInstance(opalInstance_);
    visible_.push_back(source);
    visibleSorted_ = 0;
}

void ComponentTrace::adoptEventSource(EventSourceBase* source) {
    owned_.push_back(source);
    addEventSource(source);
}

void ComponentTrace::addHiddenEventSource(EventSourceBase* source) {
    // With the setting on, the source is registered as an ordinary visible one, including the
    // false passed to setRegistry.
    if (showHidden_) {
        addEventSource(source);
        return;
    }
    source->setRegistry(this, true);
    if (opalInstance_ != nullptr) source->attachOpalInstance(opalInstance_);
    hidden_.push_back(source);
    hiddenSorted_ = 0;
}

void ComponentTrace::adoptHiddenEventSource(EventSourceBase* source) {
    owned_.push_back(source);
    addHiddenEventSource(source);
}

void ComponentTrace::attachOpalInstance(opal::r0main::OpalInstance* instance) {
    if (opalInstance_ != nullptr || instance == nullptr) return;
    opalInstance_ = instance;
    for (EventSourceBase* source : visible_) source->attachOpalInstance(instance);
    for (EventSourceBase* source : hidden_) source->attachOpalInstance(instance);
}

void ComponentTrace::detachOpalInstance() {
    for (const SourceList* list : {&visible_, &hidden_}) {
        for (EventSourceBase* source : *list) {
            // Leaves alone a source attached to some other instance. The comparison needs
            // opalInstance_, which is why it is cleared only after both lists are done; clearing
            // it also allows a new attach.
            if (source->getOpalInstance() == opalInstance_) source->detachOpalInstance();
        }
    }
    opalInstance_ = nullptr;
}

// A hidden or unknown source is not found and nothing happens. Erasing keeps the remaining order,
// so the sorted mark stays true. An adopted source remains in owned_ and is still deleted with the
// registry.
void ComponentTrace::removeEventSource(EventSourceBase* source) {
    auto it = std::find(visible_.begin(), visible_.end(), source);
    if (it == visible_.end()) return;
    source->removeAllConsumers();
    source->setRegistry(nullptr, source->isHidden());
    visible_.erase(it);
}

uint32_t ComponentTrace::getNumberOfHiddenTraceSources() {
    return static_cast<uint32_t>(hidden_.size());
}

EventSourceBase* ComponentTrace::getHiddenTraceSource(int32_t position) {
    sortWhenNeeded();
    return at(hidden_, position);
}

// The index holds only until the visible list changes.
int32_t ComponentTrace::getTraceSourceIndex(const char* name) {
    if (name == nullptr) return -1;
    sortWhenNeeded();
    auto it = findByName(visible_, name);
    return it != visible_.end() ? static_cast<int32_t>(it - visible_.begin()) : -1;
}

// Joins component and source name with a dot: instance "top.cpu" and source "INST" give
// "top.cpu.INST". Without an instance name, a target "Core" gives "<UNKNOWN Core>.INST"; without a
// registry, the first part is the fixed placeholder.
std::string EventSourceBase::getTraceFullName() const {
    std::string component = "<UNKNOWN COMPONENT>";
    if (registry_ != nullptr) {
        std::string instance = instanceNameOf(*registry_);
        if (!instance.empty())
            component = std::move(instance);
        else if (const char* target = registry_->getTargetName())
            component = std::string("<UNKNOWN ") + target + ">";
    }
    return component + "." + (name_.str().empty() ? std::string("<UNNAMED TRACE>") : name_.str());
}

}  // namespace loom
