// The consumer that prints events of every source on a stream when the
// trace bypass is on. Sources hand it each event field by field.
#pragma once

#include <cstdint>

namespace loom {

class EventSourceBase;

// The opaque per-source record a bypass consumer hands to a source.
using BypassHandle = void*;

class BypassTraceConsumer {
public:
    virtual ~BypassTraceConsumer() = default;
    virtual void printBool(BypassHandle record, uint32_t index, bool value) = 0;
    virtual void printChar(BypassHandle record, uint32_t index, uint8_t value) = 0;
    virtual void printSignedChar(BypassHandle record, uint32_t index, int8_t value) = 0;
    virtual void printUnsignedChar(BypassHandle record, uint32_t index, uint8_t value) = 0;
    virtual void printShort(BypassHandle record, uint32_t index, int16_t value) = 0;
    virtual void printUnsignedShort(BypassHandle record, uint32_t index, uint16_t value) = 0;
    virtual void printInt(BypassHandle record, uint32_t index, int32_t value) = 0;
    virtual void printUnsignedInt(BypassHandle record, uint32_t index, uint32_t value) = 0;
    virtual void printLong(BypassHandle record, uint32_t index, int64_t value) = 0;
    virtual void printUnsignedLong(BypassHandle record, uint32_t index, uint64_t value) = 0;
    virtual void printLongLong(BypassHandle record, uint32_t index, int64_t value) = 0;
    virtual void printUnsignedLongLong(BypassHandle record, uint32_t index, uint64_t value) = 0;
    virtual void printBytes(BypassHandle record, uint32_t index, const void* data, uint64_t length) = 0;
    virtual void printText(BypassHandle record, uint32_t index, const char* text) = 0;
    virtual void printPointer(BypassHandle record, uint32_t index, const void* pointer) = 0;
    virtual void printEnum(BypassHandle record, uint32_t index, uint64_t value, uint32_t size) = 0;
    // The event is complete.
    virtual void endRecord(BypassHandle record) = 0;
    // Builds the source's record and attaches the source.
    virtual void attachSource(EventSourceBase* source) = 0;
    // Forgets the source and releases its record.
    virtual void detachSource(EventSourceBase* source, BypassHandle record) = 0;
};

}  // namespace loom
