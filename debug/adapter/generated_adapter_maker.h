// Lets framework code make the debug adapters of generated components
// (glr::makeDebugAdapter).
#pragma once

#include "debug/core/qedi.h"

class LoomComposerComponent;
namespace loom {
class ComponentBase;
}

namespace glr {

// The adapter of a generated type from its row, as the type's own adapter
// class when one is declared here and the component is of that type. Null
// for a type without a row, and for the RAM device, whose memory space needs
// its own class.
quorix::QEDI* makeGeneratedAdapter(const char* typeName, LoomComposerComponent* component,
                                   loom::ComponentBase* systemComponent);

// Installs makeGeneratedAdapter as the maker of debug adapters.
void installDebugAdapterMaker();

}  // namespace glr
