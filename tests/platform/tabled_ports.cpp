/*
 * Walks expected ports and composite rows in step, then requires lookup by name and access by row
 * position to give the same port, so table order matters.
 */
#include "tests/platform/tabled_ports.h"

#include <gtest/gtest.h>

#include <string>

namespace platform_test {

size_t expectTabledPorts(ZRK_TQB2_Tessel_Z44_UVO_NMS::TypedComposite& composite,
                         const loom::CompositePortRow* rows, size_t rowCount, const TabledPort* ports,
                         size_t portCount) {
    EXPECT_EQ(rowCount, portCount);
    size_t objects = 0;
    // Stops at the shorter table, so a length mismatch is reported without reading past either.
    for (size_t r = 0; r < portCount && r < rowCount; ++r) {
        const TabledPort& port = ports[r];
        SCOPED_TRACE(port.name);
        EXPECT_STREQ(rows[r].name, port.name);
        EXPECT_EQ(rows[r].count, port.elements);
        EXPECT_EQ(rows[r].role == loom::CompositePortRole::kSlave, port.input);
        if (port.elements == 0) {
            EXPECT_NE(composite.lookupPort(port.name), nullptr);
            EXPECT_EQ(composite.lookupPort(port.name), composite.port(r));
            ++objects;
            continue;
        }
        // Goes one index too far: with 4 elements, [0] to [3] must exist and [4] must not.
        for (uint32_t e = 0; e <= port.elements; ++e) {
            const std::string name = std::string(port.name) + "[" + std::to_string(e) + "]";
            loom::Port* found = composite.lookupPort(name);
            if (e == port.elements) {
                EXPECT_EQ(found, nullptr) << name;
                break;
            }
            EXPECT_NE(found, nullptr) << name;
            EXPECT_EQ(found, composite.port(r, e)) << name;
            ++objects;
        }
    }
    // Counts expected objects even after failed lookups: a single port plus a 4-element array
    // gives 5.
    return objects;
}

}  // namespace platform_test
