// The debug interface of a component that offers debuggers and trace
// plug-ins nothing but its trace sources. It answers "quorix.QEDI2" under
// the owner's own name in the owner's map of debug interfaces, and the
// owner adds its sources to traceRegistry().
#pragma once

#include <string>

#include "debug/core/trace_stub_maker.h"
#include "debug/qedi/qedi_base.h"

namespace loom {
class Component;
}

namespace glr {

class QEDITraceStub : public loom::QEDIBase, public TraceStubHandle {
public:
    // `typeName` and `version` (each may be null) become the target
    // features' name and version, cut to 1023 characters.
    QEDITraceStub(const std::string& instanceName, loom::ComponentBase* systemComponent,
                  loom::Component& owner, const char* typeName, const char* version);
    // Removes the registration from the owner.
    ~QEDITraceStub() override;

    loom::ComponentTrace& traceRegistry() override { return trace; }
    loom::Component& owner() const { return owner_; }

private:
    loom::Component& owner_;
};

// Lets framework code make trace stubs (glr::makeTraceStub), wired to the
// system component of the context it passes.
void installTraceStubMaker();

}  // namespace glr
