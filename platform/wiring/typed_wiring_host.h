// The wiring host of a composite over the shared generated base: its own
// ports from its port table, its children by instance name from its child
// table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/types/typed_child.h"
#include "platform/types/typed_composite.h"
#include "platform/wiring/composite_wiring.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class TypedWiringHost : public WiringHost {
public:
    // `composite` and its child table `children` outlive the host;
    // `compositeName` names the composite in the fault of a table.
    TypedWiringHost(TypedComposite& composite, const TypedChildRow* children, size_t childCount,
                    std::string compositeName);

    loom::Port* ownPort(uint32_t row, uint32_t element) override;
    loom::ComponentBase* wiredChild(const char* instance) override;

private:
    TypedComposite& composite_;
    const TypedChildRow* children_;
    size_t childCount_;
    std::string compositeName_;
    // The child table's rows by instance name, made on the first lookup:
    // the wiring asks for a child once per end of every row.
    std::unordered_map<std::string_view, size_t> rowByName_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
