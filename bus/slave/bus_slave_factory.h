// The factory of "QFXBusSlave", through which owners create their bus slave.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/glr_component_factory.h"

namespace qfx {

class BusSlave;

// Lists no entries. instantiate reads "size" (unsigned 64-bit, 0 when
// absent: unbounded) and "max_access_width" (bytes, 8 when absent).
class BusSlaveFactory : public loom::GLRComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

// A new factory holding one reference.
BusSlaveFactory* createBusSlaveFactory();

// A new slave; exceptions from its construction pass on, its memory released.
BusSlave* createBusSlave(const std::string& name, loom::SimulationEngine* context, uint64_t size,
                         int32_t widthCode);

// The beat size code of a width in bytes: 1, 2, 4, 8, 16 give 0 to 4, any
// other width -1.
int32_t widthCodeFor(uint32_t bytes);

}  // namespace qfx
