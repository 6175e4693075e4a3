// The published interfaces through which trace consumers (plug-ins, the
// debugger) find event sources, read their fields and subscribe.
#pragma once

#include <cstdint>

#include "runtime/ca_interface.h"

namespace QTX {
namespace v1 {

class TraceSource;
class EventClass;

// Field type codes.
enum FieldTypeCode : int32_t {
    // Covers unsigned integers and also loom::size_and_pointer blocks, which kindOf describes with
    // size 0 and their bound as the maximum size.
    kFieldUnsigned = 0,
    kFieldSigned = 1,
    kFieldBool = 2,
    // kindOf gives enum parameters kFieldUnsigned with size 4; base::addField switches a field to
    // this code once it has named values to add.
    kFieldEnum = 3,
    kFieldFloat = 4,
    kFieldString = 5,
};

// Status codes of the consumer operations.
enum ConsumerStatus : int32_t {
    kConsumerOk = 0,
    kConsumerRefused = 1,
    kConsumerNotFound = 3,
};

// One named value of an enumeration field; a null name stands for "none".
struct EnumElement {
    // Descriptions hold named values as int32_t, and base::addField casts them to unsigned when it
    // passes them to a source, so -1 is handed over as 4294967295.
    uint32_t value;
    const char* name;
};

// Called once per event for each registration, with the record of the class.
using EventCallback = void (*)(void* userData, EventClass* eventClass, const uint8_t* record);

class EventFieldType {
public:
    virtual ~EventFieldType() = default;
    virtual TraceSource* getSource() const = 0;
    // Separate from the position in an event class: TraceStreamLink looks fields up by position,
    // then passes this index to the stream's wants.
    virtual int32_t getIndex() const = 0;
    virtual const char* getName() const = 0;
    virtual const char* getDescription() const = 0;
    virtual int32_t getType() const = 0;
    virtual uint16_t getSize() const = 0;
    // Typed sources give text and blocks size 0 and put their bound here; fixed-width fields are
    // the other way round, so a uint16_t has size 2 and maximum 0.
    virtual uint16_t getMaxSize() const = 0;
    virtual uint32_t getNumberOfEnumElements() const = 0;
    virtual EnumElement getEnumElement(uint32_t index) const = 0;
    virtual const char* getEnumName(uint32_t value) const = 0;
};

class EventClass {
public:
    virtual ~EventClass() = default;
    virtual uint16_t getId() const = 0;
    virtual TraceSource* getSource() const = 0;
    virtual uint32_t getMask() const = 0;
    virtual uint64_t getRecordSize() const = 0;
    virtual uint32_t getNumberOfFields() const = 0;
    virtual const EventFieldType* getField(int32_t position) const = 0;
    virtual int32_t getFieldIndex(const char* name) const = 0;
    virtual int64_t getFieldOffset(int32_t position) const = 0;
    // TraceStreamLink passes itself as userData and takes any result but kConsumerOk as a refusal,
    // keeping its former registration.
    virtual int32_t registerCallback(EventCallback callback, void* userData) = 0;
    // Needs userData as well as the callback, because every TraceStreamLink registers the same
    // static function.
    virtual int32_t unregisterCallback(EventCallback callback, void* userData) = 0;
    virtual int32_t request(uint64_t word0, uint64_t word1) = 0;
};

class TraceSource {
public:
    virtual ~TraceSource() = default;
    virtual int32_t getId() const = 0;
    virtual const char* getName() const = 0;
    virtual const char* getDescription() const = 0;
    virtual uint32_t getNumberOfFields() const = 0;
    virtual const EventFieldType* getField(int32_t index) const = 0;
    virtual const EventFieldType* getFieldByName(const char* name) const = 0;
    // The mask selects fields by bit. TraceStreamLink asks for all of them: three fields give 0x7,
    // and kMaskBits fields or more give all ones.
    virtual EventClass* getEventClass(uint32_t mask) = 0;
    virtual int32_t addCounterPointer64(uint64_t* counter) = 0;
    virtual int32_t removeCounterPointer64(uint64_t* counter) = 0;
    virtual int32_t addCounterPointer32(uint32_t* counter) = 0;
    virtual int32_t removeCounterPointer32(uint32_t* counter) = 0;
    virtual void removeAllConsumers() = 0;
    virtual void updateActivation() = 0;
    virtual int32_t handleEventClassRequest(EventClass* eventClass, uint64_t word0, uint64_t word1) = 0;
    virtual void activationChanged(bool active) = 0;
    virtual void consumersChanged(uint8_t countersChanged, uint8_t callbacksChanged) = 0;
};

class ComponentTraceInterface : public quorix::CAInterface {
public:
    virtual uint32_t getNumberOfTraceSources() = 0;
    virtual TraceSource* getTraceSource(int32_t position) = 0;
    virtual TraceSource* getTraceSourceByName(const char* name) = 0;
    virtual void* reservedOperation() = 0;
    virtual const char* getTargetName() = 0;
    virtual const char* getTargetVersion() = 0;
};

}  // namespace v1
}  // namespace QTX
