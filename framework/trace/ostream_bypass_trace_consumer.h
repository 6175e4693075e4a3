// The bypass printer: writes each event of its sources as one line on a
// stream, in one of two formats (0: every integer in hexadecimal; 1: also
// names of enumeration values, and no "<UNKNOWN COMPONENT>." prefix).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "framework/trace/bypass_trace_consumer.h"

namespace glr {

class OstreamBypassTraceConsumer : public loom::BypassTraceConsumer {
public:
    struct Options {
        uint8_t detachOnDestroy = 0;
        int32_t format = 0;
    };

    // A printer on `stream` (not owned; null: it never prints).
    static std::unique_ptr<OstreamBypassTraceConsumer> create(std::ostream* stream, const Options& options);

    // Registers the source; its next event attaches it.
    virtual void addSource(loom::EventSourceBase* source) = 0;
    // As addSource when hidden sources are shown, else nothing.
    virtual void addHiddenSource(loom::EventSourceBase*) {}
};

}  // namespace glr
