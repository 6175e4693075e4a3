// Attaches one consumer to every trace source of a component's registry (or
// to the named ones) and keeps each record with its time and its fields.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/trace/component_trace.h"

namespace periph_rig {

struct TraceRecord {
    uint64_t time = 0;
    std::string source;
    std::map<std::string, uint64_t> values;    // fixed-size fields, zero-extended
    std::map<std::string, std::string> texts;  // variable-size fields
};

class TraceRecorder {
public:
    // Every source of `registry` when `names` is empty, else the named ones;
    // a name the registry lacks fails the script.
    TraceRecorder(
        loom::ComponentTrace& registry, const std::vector<std::string>& names = {},
        std::function<uint64_t()> now = [] { return uint64_t{0}; });
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    std::vector<TraceRecord> records;

private:
    static void onEvent(void* self, QTX::v1::EventClass* eventClass, const uint8_t* record);
    void attach(QTX::v1::TraceSource* source);

    std::function<uint64_t()> now_;
    std::vector<QTX::v1::EventClass*> classes_;
};

}  // namespace periph_rig
