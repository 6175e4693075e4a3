// A trace plug-in for the end-to-end tests. It subscribes to the output
// frequency of every "frequency" trace source that the tree's debug
// interfaces offer and prints each event as
//   trace plug-in: PATH output_frequency_Hz=VALUE
// followed by " on subscribing" for an event delivered while it subscribes.
// ZRK_TEST_PLUGIN_STATUS, when set, is the entry's answer; ZRK_TEST_PLUGIN_EXITCODE,
// when set, is reported as an exit code.
#include "rvx/rvx_trace_plugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kField = "output_frequency_Hz";

struct subscription {
    std::string path;
    int64_t offset;
    bool subscribing;
};

void print_frequency(void* user_data, QTX::v1::EventClass*, const uint8_t* record) {
    const auto* s = static_cast<const subscription*>(user_data);
    uint64_t hz = 0;
    std::memcpy(&hz, record + s->offset, sizeof hz);
    std::printf("trace plug-in: %s %s=%llu%s\n", s->path.c_str(), kField, static_cast<unsigned long long>(hz),
                s->subscribing ? " on subscribing" : "");
    std::fflush(stdout);
}

void subscribe(const std::string& path, quorix::CAInterface* debug_interface) {
    auto* trace = static_cast<QTX::v1::ComponentTraceInterface*>(
        debug_interface->findInterface("ComponentTraceInterface1", 2, nullptr));
    QTX::v1::TraceSource* source = trace ? trace->getTraceSourceByName("frequency") : nullptr;
    const QTX::v1::EventFieldType* field = source ? source->getFieldByName(kField) : nullptr;
    if (!field) return;
    QTX::v1::EventClass* event_class = source->getEventClass(1u << field->getIndex());
    // Lives as long as the process: the source may call back until then.
    auto* s = new subscription{path, event_class->getFieldOffset(0), true};
    event_class->registerCallback(&print_frequency, s);
    s->subscribing = false;
}

int32_t number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

}  // namespace

extern "C" int32_t rvx_trace_plugin_init(const rvx::rvx_trace_plugin_host* host) {
    for (const auto& [path, debug_interface] : *host->debug_interfaces) {
        if (debug_interface) subscribe(path, debug_interface);
    }
    if (const int32_t code = number_from_environment("ZRK_TEST_PLUGIN_EXITCODE"))
        host->add_exitcode(code, "test trace plug-in", "asked for by the test", nullptr);
    return number_from_environment("ZRK_TEST_PLUGIN_STATUS");
}
