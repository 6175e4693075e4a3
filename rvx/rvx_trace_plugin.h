// What a trace plug-in library implements: one C entry point, which the
// program calls once for each --trace-plugin FILE, in command-line order, on
// the simulation thread, after the component tree is built and its debug
// interfaces are collected and before the first reset.
//
// A plug-in links none of the program's libraries: it reaches the tree only
// through the interfaces it is given. For each debug interface of the map,
// findInterface("ComponentTraceInterface1", 2, ...) answers the component's
// trace registry (QTX::v1::ComponentTraceInterface) or null; the registry
// lists the component's trace sources, and a source's getEventClass(mask)
// gives the event class on which a plug-in registers its callback. Callbacks
// run on the simulation thread. The library stays loaded until the process
// exits, and ends as a library ends at a normal exit at every end of the
// program but a forced one: after the run's last steps its atexit handlers,
// static destructors and destructor functions run, the last plug-in loaded
// first; it stays mapped while the process ends.
#pragma once

#include "framework/protocol/signature_types.h"  // loom::InterfaceMap
#include "framework/trace/trace_interfaces.h"
#include "runtime/ca_interface.h"

#include <cstdint>

namespace rvx {

// What the program hands to a plug-in's entry.
struct rvx_trace_plugin_host {
    // The tree's debug interfaces by hierarchical instance path. The map
    // lives only during the entry's call; the interfaces in it, and the trace
    // sources found through them, live as long as the tree.
    const loom::InterfaceMap* debug_interfaces;
    // Reports an exit code as rvx::rvx_add_exitcode does: unless the program
    // runs with --disable-model-exitcode, the highest code reported becomes
    // its exit status. Callable from any thread until the process exits; the
    // texts are copied, and `message` and `details` may be null.
    void (*add_exitcode)(int32_t exitcode, const char* origin, const char* message, const char* details);
};

// The name under which the program looks the entry up.
inline constexpr const char* kTracePluginEntryName = "rvx_trace_plugin_init";

}  // namespace rvx

// The entry: 0 when the plug-in is ready. Any other value refuses the run:
// the program prints one error line naming the library and exits with
// status 1.
extern "C" int32_t rvx_trace_plugin_init(const rvx::rvx_trace_plugin_host* host);
