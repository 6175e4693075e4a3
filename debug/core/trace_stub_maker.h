// Trace-only debug interfaces for components below the debug-interface
// base. Such a component lists its trace sources in the registry of a stub
// that the base's library makes; the library installs its maker once
// (glr::installTraceStubMaker), and until then no stub is made.
#pragma once

#include <memory>
#include <string>

namespace loom {
class Component;
class ComponentTrace;
class SimulationEngine;
}  // namespace loom

namespace glr {

// A stub as its owner holds it: destroying it unregisters it from the owner.
class TraceStubHandle {
public:
    virtual ~TraceStubHandle() = default;
    // The stub's trace registry, where the owner adds its sources.
    virtual loom::ComponentTrace& traceRegistry() = 0;
};

// Makes a stub for `owner` named `instanceName`, wired to the system
// component of `context` (may be null), answering `typeName` and `version`.
using TraceStubMaker = std::unique_ptr<TraceStubHandle> (*)(const std::string& instanceName,
                                                            loom::SimulationEngine* context,
                                                            loom::Component& owner, const char* typeName,
                                                            const char* version);

void setTraceStubMaker(TraceStubMaker maker);
// Null when no maker is installed.
std::unique_ptr<TraceStubHandle> makeTraceStub(const std::string& instanceName,
                                               loom::SimulationEngine* context, loom::Component& owner,
                                               const char* typeName, const char* version);

}  // namespace glr
