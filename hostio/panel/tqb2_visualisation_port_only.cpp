/*
 * Builds the constant table that gives the port-only window class its ports. Each row pairs a
 * published name with the makePortOf instance for its protocol, and the table goes with its length
 * and the class name into one descriptor, which the header passes to loom::PortOnlyClass as a
 * template argument.
 */
#include "hostio/panel/tqb2_visualisation_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

const loom::CompositePortRow kPanelPortRows[] = {
    {"gui_callback", makePortOf<GUIPollCallback_45>, 0, CompositePortRole::kSlave},
    {"clock_50Hz", makePortOf<ClockSignal_45>, 0, CompositePortRole::kSlave},
    {"LEDS", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"DIP_switches", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"VGA_RAM", makePortOf<QFXDevice_45>, 0, CompositePortRole::kSlave},
    {"FPGA_user_Buttons", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"FPGA_LED", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"LCD", makePortOf<ValueState_64_45>, 0, CompositePortRole::kSlave},
    {"ticks", makePortOf<InstructionCount_45>, 0, CompositePortRole::kSlave},
    {"TouchX", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"TouchY", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
    {"TouchPenDown", makePortOf<ValueState_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

// The length is taken from the array, so a row added above needs no second edit here.
const loom::PortOnlyRow kTqb2VisualisationPorts = {"TQB2_Visualisation", kPanelPortRows,
                                                   std::size(kPanelPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
