// The debug adapters of generated components: one implementation over the
// debug-interface base for every generated type, set apart only by the
// type's row (debug/adapter/generated_adapter_rows.h). An adapter names the
// component instance, fills the target features of its type and answers the
// bypass command "GetFeatures"; registers and parameters reach the base from
// the component's own tables, not through the adapter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/adapter/generated_adapter_rows.h"
#include "debug/qedi/qedi_base.h"

namespace loom {

class Node;

class GeneratedAdapter : public QEDIBase {
public:
    // `component` (may be null) gives the instance name; `systemComponent`
    // (may be null) the execution control.
    GeneratedAdapter(const GeneratedAdapterRow& row, const Node* component, ComponentBase* systemComponent);

    // "GetFeatures" (anything may follow the keyword) is answered with the
    // text every generated type gives, cut to the buffer and still
    // QEDI_RET_OK; every other command goes to the base.
    quorix::QEDIReturn_t QEDIXfaceBypass(uint32_t commandSize, const char* command, uint32_t responseSize,
                                         char* response) override;

protected:
    // The RAM device's memory space "ram_contents" (id 0): byte units, one
    // read-write block over all `size` bytes, reached through the
    // component's two accessors, which move one byte per value.
    void addRamContentsSpace(uint64_t size, QEDIMemReadMultiFunc readMulti, QEDIMemWriteMultiFunc writeMulti);
};

// The adapter class of one generated type: `Row` is the index of its row, so
// a type without a row does not compile.
template <class ComponentT, std::size_t Row>
class GeneratedAdapterOf : public GeneratedAdapter {
public:
    using Component = ComponentT;
    static constexpr std::size_t kRowIndex = Row;

    GeneratedAdapterOf(ComponentT* served, ComponentBase* systemComponent)
        : GeneratedAdapter(kGeneratedAdapterRows[Row], served, systemComponent), component(served) {}

protected:
    // The instance this adapter serves; not owned.
    ComponentT* const component;
};

}  // namespace loom
