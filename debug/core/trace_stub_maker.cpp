/*
 * Keeps the process-wide maker function and forwards stub requests to it.
 */
#include "debug/core/trace_stub_maker.h"

#include <atomic>

namespace glr {

namespace {
std::atomic<TraceStubMaker> g_traceStubMaker{nullptr};
}  // namespace

void setTraceStubMaker(TraceStubMaker maker) {
    g_traceStubMaker.store(maker);
}

std::unique_ptr<TraceStubHandle> makeTraceStub(const std::string& instanceName,
                                               loom::SimulationEngine* context, loom::Component& owner,
                                               const char* typeName, const char* version) {
    // Loaded once, so the null test and the call use the same maker even if another thread
    // replaces it.
    TraceStubMaker maker = g_traceStubMaker.load();
    return maker ? maker(instanceName, context, owner, typeName, version) : nullptr;
}

}  // namespace glr
