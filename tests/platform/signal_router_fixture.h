// A signal router with receivers on its output lines that log every call,
// and a sender bound to one of its inputs by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/signal_router.h"

namespace router_test {

using Router = ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__SignalRouter;
using ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45;
using Log = std::vector<std::string>;

inline std::unique_ptr<Router> makeRouter(const loom::Params& params = {}) {
    return std::make_unique<Router>("board:signal_router", nullptr, params);
}

// Logs "IRQ<a>[<line>]=<value>" for each call reaching a watched line.
class LineRecorder {
public:
    // Watches `port` as line `line` of array `array`.
    void watch(loom::Port* port, uint32_t array, uint32_t line) {
        auto& receiver = ports_.emplace_back(std::make_unique<Signal_45>());
        receiver->connector.setValue.addBindingAdapter(
            decltype(receiver->connector.setValue)::adapter<&LineRecorder::received>(this,
                                                                                     array * kLines + line));
        receiver->connectTo(port);
    }
    void watch(Router& router, uint32_t array, uint32_t line) {
        watch(router.findPortIndexed(array == 0 ? "IRQ0" : "IRQ1", static_cast<int32_t>(line)), array, line);
    }
    void watchAll(Router& router) {
        for (uint32_t array = 0; array < 2; ++array) {
            for (uint32_t line = 0; line < kLines; ++line) watch(router, array, line);
        }
    }

    Log log;

private:
    static constexpr uint32_t kLines = ZRK_TQB2_Tessel_Z44_UVO_NMS::signal_router::kLineCount;

    void received(uint32_t index, loom::SignalState value) {
        log.push_back("IRQ" + std::to_string(index / kLines) + "[" + std::to_string(index % kLines) +
                      "]=" + std::to_string(static_cast<int32_t>(value)));
    }

    std::vector<std::unique_ptr<Signal_45>> ports_;
};

// Sends `value` into `input` through a port bound to it.
inline void send(loom::Port* input, int32_t value) {
    Signal_45 source;
    source.connectTo(input);
    source.connector.setValue(static_cast<loom::SignalState>(value));
}
inline void send(Router& router, const char* input, int32_t value) {
    send(router.findPort(input), value);
}

}  // namespace router_test
