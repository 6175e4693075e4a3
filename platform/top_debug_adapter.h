// The top component's debug adapter: the adapter of every generated type,
// with the top's row.
#pragma once

#include "debug/adapter/generated_adapter.h"
#include "platform/top_component.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ZRK_TQB2_Tessel_Z44_UVO_QEDI
    : public loom::GeneratedAdapterOf<Component__ZRK_TQB2_Tessel_Z44_UVO,
                                      loom::generatedAdapterRowIndex("ZRK_TQB2_Tessel_Z44_UVO")> {
public:
    using GeneratedAdapterOf::GeneratedAdapterOf;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
