/*
 * Describes the ports of the VGA interface as a constant table, giving each port a name, a factory
 * for its type and a role.
 */
#include "peripherals/vga/vga_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// Names and roles must agree with the publish calls in the component's constructor.
const loom::CompositePortRow kVgaPortRows[] = {
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"leds", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"leds1", makePortOf<QFXDevice_45>, 0, CompositePortRole::kSlave},
    {"VGA_memory", makePortOf<QFXDevice_45>, 0, CompositePortRole::kMaster},
    {"LEDS", makePortOf<ValueState_45>, 0, CompositePortRole::kMaster},
    {"DIP_switches", makePortOf<ValueState_45>, 0, CompositePortRole::kMaster},
};

}  // namespace

// Has external linkage only through the `extern` declaration in the header, since a
// namespace-scope const is otherwise local to its source file.
const loom::PortOnlyRow kTqb2VgaPorts = {"TQB2_VGA", kVgaPortRows, std::size(kVgaPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
