#include "debug/core/debug_adapter_maker.h"

#include <atomic>

namespace glr {

namespace {
std::atomic<DebugAdapterMaker> g_maker{nullptr};
}  // namespace

void setDebugAdapterMaker(DebugAdapterMaker maker) {
    g_maker.store(maker);
}

quorix::QEDI* makeDebugAdapter(const char* typeName, LoomComposerComponent* component,
                               loom::ComponentBase* systemComponent) {
    DebugAdapterMaker maker = g_maker.load();
    return maker ? maker(typeName, component, systemComponent) : nullptr;
}

}  // namespace glr
