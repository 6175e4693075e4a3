// A consumer of one field of a trace source: subscribes to the event class
// of that field alone (which makes the source active) and keeps each
// event's value of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/trace/event_source_base.h"
#include "tests/framework/trace/trace_test_support.h"

namespace qfx::testing {

class FieldProbe {
public:
    FieldProbe(loom::EventSourceBase& source, const char* field)
        : class_(source.getEventClass(1u << indexOf(source, field))) {
        collector_.subscribe(class_);
    }
    ~FieldProbe() { collector_.unsubscribe(class_); }
    FieldProbe(const FieldProbe&) = delete;
    FieldProbe& operator=(const FieldProbe&) = delete;

    std::size_t count() const { return collector_.records.size(); }
    // The value of event `event` (the last by default) as a number.
    uint64_t number(std::size_t event = ~std::size_t{0}) const {
        const std::vector<uint8_t> b = body(event);
        uint64_t value = 0;
        std::memcpy(&value, b.data(), std::min<std::size_t>(b.size(), sizeof value));
        return value;
    }
    // A block or text field: its length word, then its bytes.
    std::vector<uint8_t> bytes(std::size_t event = ~std::size_t{0}) const {
        const std::vector<uint8_t> b = body(event);
        uint16_t length = 0;
        std::memcpy(&length, b.data(), 2);
        return {b.begin() + 2, b.begin() + 2 + length};
    }

private:
    static uint32_t indexOf(loom::EventSourceBase& source, const char* field) {
        for (uint32_t i = 0; i < source.getNumberOfFields(); ++i) {
            if (std::string(source.getField(static_cast<int32_t>(i))->getName()) == field) return i;
        }
        throw std::invalid_argument(std::string("no field ") + field);
    }
    // The record after the class id.
    std::vector<uint8_t> body(std::size_t event) const {
        const auto& record = event < count() ? collector_.records[event] : collector_.records.back();
        return {record.begin() + 2, record.end()};
    }

    QTX::v1::EventClass* class_;
    trace_test::RecordCollector collector_;
};

}  // namespace qfx::testing
