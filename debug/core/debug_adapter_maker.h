// Debug adapters of generated components, for components below the library
// that implements them. That library installs its maker once
// (glr::installDebugAdapterMaker); until then no adapter is made.
#pragma once

#include "debug/core/qedi.h"

class LoomComposerComponent;
namespace loom {
class ComponentBase;
}  // namespace loom

namespace glr {

// Makes the adapter of `component`, whose generated type is `typeName`, wired
// to `systemComponent` (may be null). The caller owns the adapter.
using DebugAdapterMaker = quorix::QEDI* (*)(const char* typeName, LoomComposerComponent* component,
                                            loom::ComponentBase* systemComponent);

void setDebugAdapterMaker(DebugAdapterMaker maker);
// Null when no maker is installed or the type has no adapter.
quorix::QEDI* makeDebugAdapter(const char* typeName, LoomComposerComponent* component,
                               loom::ComponentBase* systemComponent);

}  // namespace glr
