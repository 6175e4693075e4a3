// A composite's external ports as its description lists them, checked
// against the composite's port rows and the ports it publishes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/composite/composite_table.h"
#include "platform/types/typed_composite.h"

namespace platform_test {

struct TabledPort {
    const char* name;
    // 0 for a single port.
    uint32_t elements;
    bool input;
};

// Row r of `rows` is port r of the table (name, elements, direction), and
// `composite` publishes its objects under the name, or the name and each
// index in brackets, and nothing at the index past the last. Answers the
// number of port objects.
size_t expectTabledPorts(ZRK_TQB2_Tessel_Z44_UVO_NMS::TypedComposite& composite,
                         const loom::CompositePortRow* rows, size_t rowCount, const TabledPort* ports,
                         size_t portCount);

}  // namespace platform_test
