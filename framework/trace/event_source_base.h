// Everything of a trace event source that does not depend on the argument
// types of its events: name, fields, event classes, counters, activation,
// the record buffer and the standard-error bypass.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/connect/interned_name.h"
#include "framework/trace/activation_flag.h"
#include "framework/trace/bypass_trace_consumer.h"
#include "framework/trace/event_class.h"
#include "framework/trace/event_counter.h"
#include "framework/trace/event_field_type.h"
#include "framework/trace/trace_interfaces.h"

namespace opal {
namespace r0main {
class OpalInstance;
class OpalInstanceBuilder;
struct EventSourceEntry;
}  // namespace r0main
}  // namespace opal

namespace loom {

class ComponentTrace;
class TraceStreamLink;

// Spare bytes behind the largest record in the record buffer.
constexpr std::size_t kRecordSlack = 8;

// Bypass states of a source.
enum BypassState : int32_t {
    kBypassOff = 0,
    kBypassPrinting = 1,
    kBypassUndecided = 2,
    kBypassConsumerKnown = 3,
};

class EventSourceBase : public QTX::v1::TraceSource {
public:
    // Both texts are required: null throws std::invalid_argument.
    EventSourceBase(const char* name, const char* description);
    ~EventSourceBase() override;
    EventSourceBase(const EventSourceBase&) = delete;
    EventSourceBase& operator=(const EventSourceBase&) = delete;

    int32_t getId() const override;
    const char* getName() const override { return name_.str().c_str(); }
    const char* getDescription() const override { return description_.str().c_str(); }
    uint32_t getNumberOfFields() const override { return static_cast<uint32_t>(fields_.size()); }
    // Null for an index outside the field list (negative included).
    const QTX::v1::EventFieldType* getField(int32_t index) const override;
    const QTX::v1::EventFieldType* getFieldByName(const char* name) const override;
    QTX::v1::EventClass* getEventClass(uint32_t mask) override;
    int32_t addCounterPointer64(uint64_t* counter) override;
    int32_t removeCounterPointer64(uint64_t* counter) override;
    int32_t addCounterPointer32(uint32_t* counter) override;
    int32_t removeCounterPointer32(uint32_t* counter) override;
    void removeAllConsumers() override;
    void updateActivation() override;
    int32_t handleEventClassRequest(QTX::v1::EventClass* eventClass, uint64_t word0, uint64_t word1) override;
    void activationChanged(bool active) override;
    void consumersChanged(uint8_t countersChanged, uint8_t callbacksChanged) override;

    // Both keep the source's debug-and-trace entry in step.
    void setName(const char* name);
    void setName(const std::string& name) { setName(name.c_str()); }
    void setDescription(const char* description);
    void setDescription(const std::string& description) { setDescription(description.c_str()); }

    // Appends a field; answers its index. Names and sizes are not checked.
    // The debug-and-trace entry gets the field without enumeration elements.
    uint32_t addField(const char* name, const char* description, int32_t type, uint16_t size,
                      uint16_t maxSize);
    uint32_t addField(const std::string& name, const std::string& description, int32_t type, uint16_t size,
                      uint16_t maxSize) {
        return addField(name.c_str(), description.c_str(), type, size, maxSize);
    }
    uint32_t addFieldLike(const char* name, const char* description, const LOOMEventFieldType& like);

    // The name is stored, not copied: the caller keeps it alive as long as
    // the field. Each answers false for a field index outside the list. The
    // debug-and-trace entry follows; an entry without a field description of
    // the field's name throws OpalInternalError "<operation>(): Field <name>
    // not found" (after the insertion for addEnumElement, before any change
    // for the other two).
    bool addEnumElement(int32_t field, uint32_t value, const char* name);
    bool renameEnumElement(int32_t field, uint32_t value, const char* name);
    bool removeEnumElement(int32_t field, uint32_t value);

    // Registers a byte that mirrors the activation state (ignored when null).
    void addActivationFlag(uint8_t* flag);
    ActivationFlag& getActivationFlag() { return activation_; }
    bool isActive() const { return activation_.value() != 0; }
    // Whether an event fired now would go anywhere: a consumer, or the bypass
    // printer. Lets callers skip preparing an event's values.
    bool wouldEmit() const { return mayEmit(); }

    uint32_t getEventCount() const { return ownCounter_.storedCount(); }
    void setEventCount(uint32_t count) { ownCounter_.setCount(count); }
    uint32_t getUsedFieldMask() const;
    uint32_t getMaxRecordSize() const { return maxRecordSize_; }

    // Steps of one emission, shared by every EventSource<...>.
    void countEmission() {
        for (uint64_t* counter : counters64_) ++*counter;
        for (uint32_t* counter : counters32_) ++*counter;
        if (ownCounter_.isEnabled()) ownCounter_.increment();
    }
    void beginRecord(LOOMEventClass* eventClass);
    void recordBoolField(const bool* value);
    void recordU32Field(const uint32_t* value);
    void recordU64Field(const uint64_t* value);
    void recordStringField(const void* const* value);
    // Integer rule for a value already extended to 64 bits by its own type.
    void recordIntegerField(uint64_t value);
    void deliverRecord(LOOMEventClass* eventClass) {
        // Only a class created while a delivery holds the buffer back from
        // growing can be larger: it gets no record rather than a short one.
        if (eventClass->getRecordSize() > recordBufferSize_) return;
        ++deliveryDepth_;
        try {
            eventClass->deliver(recordBuffer_.get());
        } catch (...) {
            --deliveryDepth_;
            throw;
        }
        if (--deliveryDepth_ == 0) ensureRecordBuffer();
    }
    void endEmission() {
        // Most events bring no attached counter to zero and leave no emptied
        // entry behind.
        if (nextFireCount_ != ownCounter_.storedCount() && removedCounterEntries_ == 0) return;
        fireAttachedCounters();
    }

    int32_t addEventCounter(EventCounter* counter);
    int32_t removeEventCounter(EventCounter* counter);
    void recomputeNextFire();

    // Decides and prepares the standard-error bypass for this source.
    void checkTraceBypass();
    void setBypassConsumer(BypassTraceConsumer* consumer, BypassHandle handle, uint8_t state);
    int32_t getBypassState() const { return bypassState_; }

    // "<component>.<source>" as the standard-error printer shows it.
    std::string getTraceFullName() const;

    // The source's event-source entry in its debug-and-trace instance
    // (event_source_opal.cpp). Creates the entry, replacing one of the same
    // name after a warning on standard output; nothing before the source is
    // attached. The entry's streams receive the source's events.
    void createOpalEventSource();
    // Stores the instance and its builder and creates the entry; nothing
    // for null or when the source has an instance already.
    void attachOpalInstance(opal::r0main::OpalInstance* instance);
    // Forgets the instance (which is going); the entry goes with it.
    void detachOpalInstance();
    opal::r0main::OpalInstance* getOpalInstance() const { return opalInstance_; }
    // The streams that debuggers open on the entry, and their consumer;
    // made by the first stream.
    TraceStreamLink& opalStreamLink();

    ComponentTrace* getRegistry() const { return registry_; }
    void setRegistry(ComponentTrace* registry, bool hidden);
    bool isHidden() const { return hidden_ != 0; }

    const LOOMEventFieldType* fieldAt(uint32_t index) const { return fields_[index].get(); }
    bool consumersLocked() const { return consumersLocked_ != 0; }
    void noteCallbacksChanged() { callbacksChanged_ = 1; }
    const uint8_t* recordBuffer() const { return recordBuffer_.get(); }
    std::size_t recordBufferSize() const { return recordBufferSize_; }

protected:
    std::size_t numberOfEventClasses() const { return classes_.size(); }
    LOOMEventClass* eventClassAt(std::size_t i) const { return classes_[i].get(); }
    bool bypassPrinting() const { return bypassState_ == kBypassPrinting; }
    bool bypassPending() const { return bypassState_ > kBypassPrinting; }
    bool mayEmit() const { return isActive() || bypassState_ != kBypassOff; }

    // The class's plan for arguments of `kinds`, planned again when stale.
    const RecordPlan& recordPlanFor(LOOMEventClass* eventClass, const ArgumentKind* kinds,
                                    std::size_t count) {
        RecordPlan& plan = eventClass->recordPlan();
        if (__builtin_expect(plan.state() == RecordPlan::State::kStale, 0))
            plan.build(*this, eventClass->getMask(), kinds, count);
        return plan;
    }
    // Starts a planned record: the class id; answers the record.
    uint8_t* beginPlannedRecord(const LOOMEventClass* eventClass) {
        const uint16_t id = eventClass->getId();
        std::memcpy(recordBuffer_.get(), &id, sizeof id);
        return recordBuffer_.get();
    }

    // Hands one argument to the bypass consumer while the field index is in
    // range; `send` is called with the consumer, the handle and the index.
    template <typename Send>
    void sendBypassField(Send send) {
        if (bypassIndex_ >= fields_.size()) return;
        send(*bypassConsumer_, bypassHandle_, bypassIndex_);
        ++bypassIndex_;
    }
    void beginBypassRecord() { bypassIndex_ = 0; }
    void endBypassRecord() { bypassConsumer_->endRecord(bypassHandle_); }

    // Room for `count` fields in all, for a source that knows how many it
    // adds: its list then keeps no spare room.
    void reserveFields(std::size_t count) { fields_.reserve(count); }

private:
    // Creates the record buffer, or grows it to the largest record of the
    // current fields, unless a callback holds a record of it.
    void ensureRecordBuffer() {
        const std::size_t size = maxRecordSize_ + kRecordSlack;
        if (size > recordBufferSize_ && deliveryDepth_ == 0) growRecordBuffer(size);
    }
    void growRecordBuffer(std::size_t size);
    void invalidateRecordPlans();
    // The rest of endEmission: triggers the counters that reach zero and
    // drops emptied entries.
    void fireAttachedCounters();
    uint32_t appendField(std::unique_ptr<LOOMEventFieldType> field);
    // The debug-and-trace entry under the source's name; null before the
    // source is attached or when the instance has no such entry.
    opal::r0main::EventSourceEntry* opalEntry() const;
    // The entry's steps of the operations that change the source
    // (event_source_opal.cpp): additions run after the source changed, the
    // others before.
    void renameOpalEntry(const std::string& newName);
    void describeOpalEntry(const std::string& description);
    void addOpalField(const LOOMEventFieldType& field);
    void addOpalEnumElement(const LOOMEventFieldType& field, uint32_t value, const char* name);
    void renameOpalEnumElement(const LOOMEventFieldType& field, uint32_t value, const char* name);
    void removeOpalEnumElement(const LOOMEventFieldType& field, uint32_t value);
    LOOMEventFieldType* mutableField(int32_t index);
    // The current field, or null when the index is past the last field.
    const LOOMEventFieldType* currentField() const;
    bool currentFieldMasked() const;
    // Stores the low `width` bytes of `value` at the cursor, within the buffer.
    void storeInteger(uint64_t value, unsigned width);
    void storeText(const char* text, uint16_t maxSize);
    void storeBytes(const void* data, int32_t length, uint16_t maxSize);
    // Stores a 16-bit length and the data, cut to the room left; answers the stored length.
    std::size_t storeLengthAndData(const void* data, std::size_t length, std::size_t advance);
    void recordPointerField(const void* pointer);

    BypassTraceConsumer* bypassConsumer_ = nullptr;
    BypassHandle bypassHandle_ = nullptr;
    int32_t bypassState_ = kBypassUndecided;
    uint8_t bypassRegistered_ = 0;
    int32_t emissionDepth_ = 0;
    // Deliveries under way: while above 0 a callback holds the record buffer.
    int32_t deliveryDepth_ = 0;
    uint64_t removedCounterEntries_ = 0;
    // The same for every instance of a component type: kept once per process.
    InternedName name_;
    InternedName description_;
    std::vector<std::unique_ptr<LOOMEventFieldType>> fields_;
    std::vector<std::unique_ptr<LOOMEventClass>> classes_;
    std::vector<uint64_t*> counters64_;
    std::vector<uint32_t*> counters32_;
    uint8_t consumersLocked_ = 0;
    uint8_t countersChanged_ = 0;
    uint8_t callbacksChanged_ = 0;
    std::size_t cursor_ = 0;
    uint32_t recordMask_ = 0;
    int32_t fieldIndex_ = 0;
    int32_t pendingLength_ = 0;
    uint8_t lengthPending_ = 0;
    uint32_t bypassIndex_ = 0;
    std::unique_ptr<uint8_t[]> recordBuffer_;
    std::size_t recordBufferSize_ = 0;
    uint32_t maxRecordSize_ = kEmptyRecordSize;
    ActivationFlag activation_;
    std::set<uint8_t*> activationBytes_;
    std::vector<EventCounter*> attachedCounters_;
    EventCounter ownCounter_{0, 0, nullptr, 1};
    uint32_t nextFireCount_ = 0;
    ComponentTrace* registry_ = nullptr;
    uint8_t hidden_ = 0;
    opal::r0main::OpalInstance* opalInstance_ = nullptr;
    opal::r0main::OpalInstanceBuilder* opalBuilder_ = nullptr;
    std::unique_ptr<TraceStreamLink> opalStreams_;
};

// Process-wide bypass switches: on with a format, or back to undecided (the
// environment is read again). Sources that decided already keep their state.
void enableTraceBypass(int32_t format);
void resetTraceBypass();
// Whether this process prints events on standard error, deciding it from the
// environment first when still undecided. Lets a caller skip preparing a
// value that only a consumer or the printer would see.
bool traceBypassEnabled();

}  // namespace loom
