// One field of a trace event source: name, description, type code, width in
// the record and, for enumerations, the named values sorted by value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/connect/interned_name.h"
#include "framework/trace/trace_interfaces.h"

namespace loom {

class EventSourceBase;

class LOOMEventFieldType : public QTX::v1::EventFieldType {
public:
    // A maximum size of 0 with a non-zero size becomes the size.
    LOOMEventFieldType(const char* name, const char* description, int32_t type, uint16_t size,
                       uint16_t maxSize);
    // Takes type, sizes and enumeration elements from `like` (names shared).
    LOOMEventFieldType(const char* name, const char* description, const LOOMEventFieldType& like);

    QTX::v1::TraceSource* getSource() const override;
    int32_t getIndex() const override { return index_; }
    const char* getName() const override { return name_.str().c_str(); }
    const char* getDescription() const override { return description_.str().c_str(); }
    int32_t getType() const override { return type_; }
    uint16_t getSize() const override { return size_; }
    uint16_t getMaxSize() const override { return maxSize_; }
    uint32_t getNumberOfEnumElements() const override { return static_cast<uint32_t>(enumElements_.size()); }
    // {0, null} for an index out of range.
    QTX::v1::EnumElement getEnumElement(uint32_t index) const override;
    const char* getEnumName(uint32_t value) const override;

    void attach(EventSourceBase* owner, int32_t index);

    // False when the value is already present (its name stays).
    bool insertEnumElement(uint32_t value, const char* name);
    bool renameEnumElement(uint32_t value, const char* name);
    bool eraseEnumElement(uint32_t value);

private:
    std::vector<QTX::v1::EnumElement>::iterator lowerBound(uint32_t value);
    std::vector<QTX::v1::EnumElement>::const_iterator lowerBound(uint32_t value) const;

    EventSourceBase* owner_ = nullptr;
    int32_t index_ = 0;
    // Every instance of a component type describes its fields alike: the
    // texts are kept once per process.
    InternedName name_;
    InternedName description_;
    int32_t type_;
    uint16_t size_;
    uint16_t maxSize_;
    std::vector<QTX::v1::EnumElement> enumElements_;
};

}  // namespace loom
