/*
 * Chooses and creates the debug adapter for a component from its type name. The name is looked up
 * in the row table, then a short list of declared adapter classes is tried, and the general
 * adapter is the fallback. Installing the maker hands this function to the framework, which needs
 * it before it can make adapters this way.
 */
#include "debug/adapter/generated_adapter_maker.h"

#include <cstddef>

#include "debug/adapter/generated_adapter.h"
#include "debug/adapter/thread_component_adapters.h"
#include "debug/core/debug_adapter_maker.h"

namespace glr {

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// An adapter class declared here, made for a component of its type only.
struct DeclaredAdapter {
    std::size_t rowIndex;
    quorix::QEDI* (*make)(LoomComposerComponent* component, loom::ComponentBase* systemComponent);
};

// The cast yields null for a null component or one of another type, and then no adapter is made,
// so the caller can fall back.
template <class Adapter>
quorix::QEDI* makeDeclaredAdapter(LoomComposerComponent* component, loom::ComponentBase* systemComponent) {
    auto* served = dynamic_cast<typename Adapter::Component*>(component);
    return served != nullptr ? new Adapter(served, systemComponent) : nullptr;
}

template <class Adapter>
constexpr DeclaredAdapter declaredAdapter() {
    return {Adapter::kRowIndex, &makeDeclaredAdapter<Adapter>};
}

// A new adapter class needs an entry here, or its type gets the general adapter.
constexpr DeclaredAdapter kDeclaredAdapters[] = {
    declaredAdapter<gen::Component__ClockTimerThread_QEDI>(),
    declaredAdapter<gen::Component__ClockTimerThread64_QEDI>(),
    declaredAdapter<gen::Component__SchedulerThread_QEDI>(),
    declaredAdapter<gen::Component__SchedulerThreadEvent_QEDI>(),
};

}  // namespace

quorix::QEDI* makeGeneratedAdapter(const char* typeName, LoomComposerComponent* component,
                                   loom::ComponentBase* systemComponent) {
    const loom::GeneratedAdapterRow* row = loom::findGeneratedAdapterRow(typeName);
    if (row == nullptr || row->special != loom::GeneratedAdapterSpecial::none) return nullptr;
    for (const DeclaredAdapter& declared : kDeclaredAdapters) {
        // Comparing addresses is enough, because row points into this same table.
        if (row != &loom::kGeneratedAdapterRows[declared.rowIndex]) continue;
        // A null result means the component is not of the declared type, though its name matched;
        // the loop runs on and the general adapter is made.
        if (quorix::QEDI* adapter = declared.make(component, systemComponent)) return adapter;
    }
    return new loom::GeneratedAdapter(*row, component, systemComponent);
}

void installDebugAdapterMaker() {
    setDebugAdapterMaker(&makeGeneratedAdapter);
}

}  // namespace glr
