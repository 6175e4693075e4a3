/*
 * Keeps the fields, event classes, listeners and record buffer of a source in step with each
 * other. Adding or removing a counter ends in updateActivation, which works out whether anybody
 * listens and copies the answer into the registered flag bytes. A new field or a grown buffer
 * drops the classes' record plans, because those were made for the old layout. Names,
 * descriptions, fields and enumeration elements are also passed on to the source's trace stream
 * entries when they change.
 */
#include "framework/trace/event_source_base.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "framework/trace/component_trace.h"
#include "framework/trace/literal_text.h"
#include "framework/trace/opal_trace_stream.h"

namespace loom {

namespace {

// Checks before the text is interned. In the setters the exception comes before anything is
// changed, so the old text stays in place.
const char* requireText(const char* text, const char* what) {
    if (text == nullptr) throw std::invalid_argument(std::string("trace source: null ") + what);
    return text;
}

// Takes out one occurrence only: a pointer added twice must be removed twice, and is counted as a
// listener until then.
template <typename T>
int32_t removeFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return QTX::v1::kConsumerNotFound;
    list.erase(it);
    return QTX::v1::kConsumerOk;
}

}  // namespace

EventSourceBase::EventSourceBase(const char* name, const char* description)
    : name_(internLiteral(requireText(name, "name"))),
      description_(internLiteral(requireText(description, "description"))) {}

EventSourceBase::~EventSourceBase() {
    // Streams outlive the source in their event add-on, disabled.
    opalStreams_.reset();
    fields_.clear();
    classes_.clear();
    recordBuffer_.reset();
    // Only a source that was registered has a handle to give back; the consumer is told while this
    // object still exists.
    if (bypassConsumer_ != nullptr && bypassRegistered_) bypassConsumer_->detachSource(this, bypassHandle_);
}

// Looked up by name at each call rather than stored, so it follows setName. Without a registry the
// id is -1.
int32_t EventSourceBase::getId() const {
    return registry_ != nullptr ? registry_->getTraceSourceIndex(name_.str().c_str()) : -1;
}

const QTX::v1::EventFieldType* EventSourceBase::getField(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return nullptr;
    return fields_[index].get();
}

// A linear search that returns the first match, so of two fields with the same name the later one
// is found only by its index.
const QTX::v1::EventFieldType* EventSourceBase::getFieldByName(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& field : fields_) {
        if (std::strcmp(field->getName(), name) == 0) return field.get();
    }
    return nullptr;
}

// Asking twice for the same mask gives the same class, with its callbacks and id; only a new mask
// uses up a class id. The source owns the classes through pointers, so a class handed out stays
// where it is when the list grows.
QTX::v1::EventClass* EventSourceBase::getEventClass(uint32_t mask) {
    for (const auto& eventClass : classes_) {
        if (eventClass->getMask() == mask) return eventClass.get();
    }
    classes_.push_back(std::make_unique<LOOMEventClass>(this, mask, LOOMEventClass::nextClassId()));
    return classes_.back().get();
}

int32_t EventSourceBase::addCounterPointer64(uint64_t* counter) {
    counters64_.push_back(counter);
    // Set before updateActivation, which passes the mark to consumersChanged and then clears it.
    // The other methods that change counters keep the same order.
    countersChanged_ = 1;
    updateActivation();
    return QTX::v1::kConsumerOk;
}

int32_t EventSourceBase::removeCounterPointer64(uint64_t* counter) {
    if (removeFirst(counters64_, counter) != QTX::v1::kConsumerOk) return QTX::v1::kConsumerNotFound;
    countersChanged_ = 1;
    updateActivation();
    return QTX::v1::kConsumerOk;
}

int32_t EventSourceBase::addCounterPointer32(uint32_t* counter) {
    counters32_.push_back(counter);
    countersChanged_ = 1;
    updateActivation();
    return QTX::v1::kConsumerOk;
}

int32_t EventSourceBase::removeCounterPointer32(uint32_t* counter) {
    if (removeFirst(counters32_, counter) != QTX::v1::kConsumerOk) return QTX::v1::kConsumerNotFound;
    countersChanged_ = 1;
    updateActivation();
    return QTX::v1::kConsumerOk;
}

void EventSourceBase::removeAllConsumers() {
    for (const auto& eventClass : classes_) eventClass->removeAllCallbacks();
    for (EventCounter* counter : attachedCounters_) {
        // Counters are not owned by the source, so they are only unlinked, not deleted. With the
        // link left in place, getCount would go on reading this source.
        if (counter != nullptr) counter->setSource(nullptr);
    }
    attachedCounters_.clear();
    removedCounterEntries_ = 0;
    counters64_.clear();
    counters32_.clear();
}

// Runs after each change of listeners made through the add, remove and register calls. It may be
// called at any time: when the answer stays the same, the flag bytes are left alone and
// activationChanged is not called.
void EventSourceBase::updateActivation() {
    const uint8_t before = activation_.value();
    // Done before the source is marked active, since events write into this buffer as soon as
    // somebody listens.
    ensureRecordBuffer();
    bool listened =
        !counters64_.empty() || !counters32_.empty() || attachedCounters_.size() > removedCounterEntries_;
    // Looks at the classes only while no counter has settled the question, and stops at the first
    // one with a live callback. Emptied counter entries were left out above: two entries of which
    // two are emptied do not count as listening.
    for (std::size_t i = 0; !listened && i < classes_.size(); ++i) listened = classes_[i]->hasLiveCallbacks();
    const uint8_t now = listened ? 1 : 0;
    activation_.set(now);
    // Called even when the activation stays as it was, for example when a second counter joins the
    // first; activationChanged below reports only the switch between listened and not listened.
    consumersChanged(countersChanged_, callbacksChanged_);
    countersChanged_ = 0;
    callbacksChanged_ = 0;
    if (now != before) {
        // The flag bytes are written before activationChanged, so code run from there already
        // finds the new state in them.
        for (uint8_t* byte : activationBytes_) *byte = now;
        activationChanged(now != 0);
    }
}

// LOOMEventClass::request is forwarded here; this implementation refuses without looking at its
// arguments.
int32_t EventSourceBase::handleEventClassRequest(QTX::v1::EventClass*, uint64_t, uint64_t) {
    return QTX::v1::kConsumerRefused;
}

void EventSourceBase::activationChanged(bool) {}

void EventSourceBase::consumersChanged(uint8_t, uint8_t) {}

void EventSourceBase::setName(const char* name) {
    const InternedName newName = internLiteral(requireText(name, "name"));
    // The stream entry is renamed while name_ still holds the old name; name_ follows afterwards.
    renameOpalEntry(newName.str());
    name_ = newName;
}

void EventSourceBase::setDescription(const char* description) {
    const InternedName newDescription = internLiteral(requireText(description, "description"));
    describeOpalEntry(newDescription.str());
    description_ = newDescription;
}

uint32_t EventSourceBase::addField(const char* name, const char* description, int32_t type, uint16_t size,
                                   uint16_t maxSize) {
    return appendField(std::make_unique<LOOMEventFieldType>(name, description, type, size, maxSize));
}

uint32_t EventSourceBase::addFieldLike(const char* name, const char* description,
                                       const LOOMEventFieldType& like) {
    return appendField(std::make_unique<LOOMEventFieldType>(name, description, like));
}

uint32_t EventSourceBase::appendField(std::unique_ptr<LOOMEventFieldType> field) {
    const auto index = static_cast<uint32_t>(fields_.size());
    field->attach(this, static_cast<int32_t>(index));
    // A variable-length field also needs two bytes for its stored length: a 4-byte field adds 4, a
    // text of maximum 16 adds 18. The sum must be right before the buffer is resized below.
    maxRecordSize_ += field->getMaxSize() + (field->getSize() == 0 ? 2u : 0u);
    fields_.push_back(std::move(field));
    // The plans were made for the shorter list of fields, and the new field may be one that an
    // existing mask selects.
    invalidateRecordPlans();
    // A buffer in use grows with the fields, so that no class's record
    // exceeds it; during a delivery it grows when the delivery ends.
    if (recordBuffer_) ensureRecordBuffer();
    // Uses the element in the list, because the local pointer was emptied by the move.
    addOpalField(*fields_.back());
    return index;
}

LOOMEventFieldType* EventSourceBase::mutableField(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return nullptr;
    return fields_[index].get();
}

bool EventSourceBase::addEnumElement(int32_t field, uint32_t value, const char* name) {
    LOOMEventFieldType* type = mutableField(field);
    // Inserting comes first: if the value is already present nothing reaches the streams, and both
    // sides keep the old name.
    if (type == nullptr || !type->insertEnumElement(value, name)) return false;
    addOpalEnumElement(*type, value, name);
    return true;
}

bool EventSourceBase::renameEnumElement(int32_t field, uint32_t value, const char* name) {
    LOOMEventFieldType* type = mutableField(field);
    if (type == nullptr) return false;
    // The stream side is handled first, while the field still holds the element under its old
    // name; the result tells whether the field had the value. Removal follows the same order.
    renameOpalEnumElement(*type, value, name);
    return type->renameEnumElement(value, name);
}

bool EventSourceBase::removeEnumElement(int32_t field, uint32_t value) {
    LOOMEventFieldType* type = mutableField(field);
    if (type == nullptr) return false;
    removeOpalEnumElement(*type, value);
    return type->eraseEnumElement(value);
}

void EventSourceBase::addActivationFlag(uint8_t* flag) {
    if (flag == nullptr) return;
    // The flag is written at once with the present state and again at each change, so it must stay
    // valid for as long as the source can change its activation.
    activationBytes_.insert(flag);
    *flag = activation_.value();
}

uint32_t EventSourceBase::getUsedFieldMask() const {
    uint32_t mask = 0;
    // Classes count whether or not they have callbacks: masks 0b0011 and 0b0110 give 0b0111.
    for (const auto& eventClass : classes_) mask |= eventClass->getMask();
    return mask;
}

// The grown buffer keeps the bytes earlier records left, zero behind them.
void EventSourceBase::growRecordBuffer(std::size_t size) {
    // The new array starts out as zeros and receives the old contents in full, so the new size
    // must not be smaller than the old one.
    auto grown = std::make_unique<uint8_t[]>(size);
    if (recordBuffer_) std::memcpy(grown.get(), recordBuffer_.get(), recordBufferSize_);
    recordBuffer_ = std::move(grown);
    recordBufferSize_ = size;
    // Plans are dropped whenever the buffer is replaced, so that they are made again for the new
    // one.
    invalidateRecordPlans();
}

void EventSourceBase::invalidateRecordPlans() {
    for (const auto& eventClass : classes_) eventClass->recordPlan().invalidate();
}

void EventSourceBase::setRegistry(ComponentTrace* registry, bool hidden) {
    // The pointer is only borrowed: getId asks it for the index, so it has to stay valid or be set
    // back to null.
    registry_ = registry;
    hidden_ = hidden ? 1 : 0;
}

}  // namespace loom
