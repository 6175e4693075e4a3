// The process-wide decision on printing every event on standard error, and
// how a source joins the printer.
#include <iostream>

#include "framework/trace/environment_number.h"
#include "framework/trace/event_source_base.h"
#include "framework/trace/ostream_bypass_trace_consumer.h"

namespace loom {

namespace {

enum Decision { kUndecided = 0, kOn = 1, kOff = 2 };

struct TraceBypassSettings {
    int decision = kUndecided;
    // True until a caller of `enableTraceBypass` names a format, which then wins over the
    // environment.
    bool formatFromEnvironment = true;
    int32_t format = 0;
    // Created on first need and kept until the process ends: sources that
    // outlive static destruction may still detach from it.
    glr::OstreamBypassTraceConsumer* consumer = nullptr;
};

TraceBypassSettings& settings() {
    // Constructed at the first call, so sources created during static initialisation can already
    // ask.
    static TraceBypassSettings instance;
    return instance;
}

glr::OstreamBypassTraceConsumer* processConsumer() {
    TraceBypassSettings& s = settings();
    // The format is fixed when the printer is created; a later `enableTraceBypass` changes the
    // setting but not an existing printer.
    if (s.consumer == nullptr) {
        long long format = 0;
        if (s.formatFromEnvironment && readEnvironmentNumber("GLW_TRACE_BYPASS_FORMAT", format))
            s.format = static_cast<int32_t>(format);
        glr::OstreamBypassTraceConsumer::Options options;
        options.detachOnDestroy = 0;
        options.format = s.format;
        s.consumer = glr::OstreamBypassTraceConsumer::create(&std::cerr, options).release();
    }
    return s.consumer;
}

// The process-wide decision, read from the environment when still undecided.
bool decideTraceBypass() {
    TraceBypassSettings& s = settings();
    // The answer is kept, so the environment is not read again until a reset. A missing variable
    // and the value 0 both mean off.
    if (s.decision == kUndecided) {
        long long value = 0;
        s.decision = readEnvironmentNumber("GLW_TRACE_BYPASS", value) && value != 0 ? kOn : kOff;
    }
    return s.decision == kOn;
}

}  // namespace

bool traceBypassEnabled() {
    return decideTraceBypass();
}

void enableTraceBypass(int32_t format) {
    TraceBypassSettings& s = settings();
    s.decision = kOn;
    s.formatFromEnvironment = false;
    s.format = format;
}

// Resets the decision and the format alone: an existing printer stays, and so does the state of
// sources that have already decided.
void resetTraceBypass() {
    TraceBypassSettings& s = settings();
    s.decision = kUndecided;
    s.formatFromEnvironment = true;
    s.format = 0;
}

// Takes a source from undecided to off or to a known consumer, and from there to the printer.
// `attachSource` calls back `setBypassConsumer`, which sets the final state.
void EventSourceBase::checkTraceBypass() {
    if (bypassState_ == kBypassUndecided) {
        if (!decideTraceBypass()) {
            bypassState_ = kBypassOff;
            return;
        }
        bypassConsumer_ = processConsumer();
        bypassHandle_ = nullptr;
        bypassState_ = kBypassConsumerKnown;
    }
    // A source with neither name nor fields yet would get an empty prefix; it keeps its state and
    // is tried again at the next check.
    if (bypassState_ == kBypassConsumerKnown && (!name_.str().empty() || !fields_.empty()))
        bypassConsumer_->attachSource(this);
}

void EventSourceBase::setBypassConsumer(BypassTraceConsumer* consumer, BypassHandle handle, uint8_t state) {
    // Runs before the handle is overwritten, so the old consumer receives its own record to free.
    // Setting the same consumer again, as `attachSource` does after `addSource`, detaches nothing.
    if (bypassConsumer_ != nullptr && bypassConsumer_ != consumer && bypassRegistered_)
        bypassConsumer_->detachSource(this, bypassHandle_);
    bypassConsumer_ = consumer;
    bypassHandle_ = handle;
    bypassRegistered_ = 1;
    if (consumer != nullptr) {
        // A consumer without a handle has no record to print with, so `state` gives way to the
        // state that leads to `attachSource`.
        bypassState_ =
            handle != nullptr ? static_cast<int32_t>(state) : static_cast<int32_t>(kBypassConsumerKnown);
    } else {
        bypassState_ = kBypassOff;
        bypassRegistered_ = 0;
    }
}

}  // namespace loom
