#include "opal/msg/opal_kind_lines.h"

#include <vector>

#include "opal/msg/opal_held_lines.h"
#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

namespace {

constexpr size_t kKinds = static_cast<size_t>(OpalLineKind::Count);

// How the line of its own names those held back, by kind.
constexpr const char* kKindNames[kKinds] = {
    "Caught exceptions in OpalFunctionDecoder::opalHandleRequest()",
    "Event callbacks that returned an error",
    "Bad status from callback functions for OPAL_INSTANCE_REGISTRY_CHANGED event",
    "Failed eventStream_destroy calls",
    "Ignored stray ec_eventBuffer calls",
    "Event streams that lost their first callback",
    "Event streams that lost callbacks, told at their end",
    "Breakpoint actions that failed",
    "Instances that let a callback pass the answer time",
};

std::vector<OpalHeldLines::Line> heldLinesOf(OpalLineRate (&rates)[kKinds]) {
    std::vector<OpalHeldLines::Line> lines;
    for (size_t kind = 0; kind < kKinds; ++kind) lines.push_back({&rates[kind], kKindNames[kind]});
    return lines;
}

// Made once in the process, by the first copy of the layer that asks.
struct KindLines {
    OpalLogger logger{"OpalInstance"};
    OpalLineRate rates[kKinds];
    OpalHeldLines held{logger, heldLinesOf(rates)};
};

}  // namespace

OpalLineRate& kindLineRate(OpalLineKind kind) {
    static KindLines* const lines = findOrMakeSingleton<KindLines>("OpalKindLines");
    return lines->rates[static_cast<size_t>(kind)];
}

}  // namespace r0main
}  // namespace opal
