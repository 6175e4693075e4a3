// Ports a test holds to drive clock components and to observe them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/clock/clock_ports.h"
#include "framework/component/component_base.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/trace/event_class.h"

namespace clock_test {

// Drives a component's "$control" as its parent would.
struct ControlDriver {
    explicit ControlDriver(loom::ComponentBase& component) { port.connectTo(component.findPort("$control")); }
    void start() {
        port.connector.init();
        port.connector.interconnect();
        port.connector.reset(0);
    }
    loom::LOOMControlProtocol port;
};

// A clock input that records the sources pushed into it.
struct ClockReceiver {
    ClockReceiver() { loom::bindBehaviour<&ClockReceiver::setClock>(port.connector.setClock, this); }
    void setClock(loom::v1_scheduler::FrequencySource* source) {
        pushed.push_back(source);
        current = source;
    }
    double frequency() const { return current ? current->getFrequency() : -1.0; }

    loom::ClockSignal port;
    std::vector<loom::v1_scheduler::FrequencySource*> pushed;
    loom::v1_scheduler::FrequencySource* current = nullptr;
};

// The owner side of a 64-bit timer: answers "signal" from a list of answers
// (0 once they run out) and records when it was called.
struct TimerOwner64 {
    TimerOwner64() { loom::bindBehaviour<&TimerOwner64::signal>(callback.connector.signal, this); }
    unsigned long signal() {
        ++calls;
        if (onSignal) onSignal();
        if (answers.empty()) return 0;
        unsigned long next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
    loom::TimerCallback64Port callback;
    loom::TimerControl64 control;
    std::vector<unsigned long> answers;
    std::function<void()> onSignal;
    int calls = 0;
};

// Keeps every record of one event class.
struct RecordCollector {
    static void callback(void* self, QTX::v1::EventClass* eventClass, const uint8_t* record) {
        static_cast<RecordCollector*>(self)->records.emplace_back(record,
                                                                  record + eventClass->getRecordSize());
    }
    void subscribe(QTX::v1::EventClass* eventClass) { eventClass->registerCallback(&callback, this); }
    // The unsigned field that starts `offset` bytes after the class id.
    uint64_t u64(size_t record, size_t offset) const {
        uint64_t value = 0;
        std::memcpy(&value, records.at(record).data() + 2 + offset, sizeof value);
        return value;
    }
    std::vector<std::vector<uint8_t>> records;
};

}  // namespace clock_test
