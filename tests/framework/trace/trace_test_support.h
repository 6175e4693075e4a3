// Helpers shared by the trace tests: a callback that keeps copies of the
// records it receives.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/trace/event_class.h"

namespace trace_test {

struct RecordCollector {
    std::vector<std::vector<uint8_t>> records;
    std::function<void()> onRecord;

    static void callback(void* self, QTX::v1::EventClass* eventClass, const uint8_t* record) {
        auto* collector = static_cast<RecordCollector*>(self);
        collector->records.emplace_back(record, record + eventClass->getRecordSize());
        if (collector->onRecord) collector->onRecord();
    }

    int32_t subscribe(QTX::v1::EventClass* eventClass) {
        return eventClass->registerCallback(&callback, this);
    }
    int32_t unsubscribe(QTX::v1::EventClass* eventClass) {
        return eventClass->unregisterCallback(&callback, this);
    }
};

// A record as a collector keeps it: the class id (little-endian) before the fields.
inline std::vector<uint8_t> withId(uint16_t id, std::vector<uint8_t> rest) {
    rest.insert(rest.begin(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
    return rest;
}

}  // namespace trace_test
