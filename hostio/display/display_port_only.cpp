/*
 * Lists the ports of the three display components as constant tables, from which the port-only
 * wrapper classes are instantiated. Each row gives a port's name, the function that makes a port
 * of its protocol, and its direction; a PortOnlyRow joins a table with its component's name and
 * length.
 */
#include "hostio/display/display_port_only.h"

#include <iterator>

#include "bus/protocol/bus_protocols.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// The names must match those the component's constructor publishes, as the binding goes by name.
const loom::CompositePortRow kLcdPortRows[] = {
    {"lcd_dma", makePortOf<BD417_DMAC_DmaPortProtocol_45>, 0, CompositePortRole::kSlave},
    {"rxData", makePortOf<Value_45>, 0, CompositePortRole::kSlave},
    {"LCD_CS", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"LCD_RESET", makePortOf<Signal_45>, 0, CompositePortRole::kSlave},
    {"txData", makePortOf<Value_45>, 0, CompositePortRole::kMaster},
    {"LCD", makePortOf<ValueState_64_45>, 0, CompositePortRole::kMaster},
};

const loom::CompositePortRow kTouchScreenPortRows[] = {
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
    {"device", makePortOf<QFXDevice_45>, 0, CompositePortRole::kSlave},
    {"TouchX", makePortOf<ValueState_45>, 0, CompositePortRole::kMaster},
    {"TouchY", makePortOf<ValueState_45>, 0, CompositePortRole::kMaster},
    {"TouchPenDown", makePortOf<ValueState_45>, 0, CompositePortRole::kMaster},
};

// The component's "device" port is absent because the component does not publish it.
const loom::CompositePortRow kAudioPortRows[] = {
    {"qfxbus", makePortOf<QFXBus_45>, 0, CompositePortRole::kSlave},
};

}  // namespace

// The header's extern declaration gives this const object external linkage, which the wrapper
// templates need to share it.
const loom::PortOnlyRow kTqb2LcdPorts = {"TQB2_LCD", kLcdPortRows, std::size(kLcdPortRows)};
const loom::PortOnlyRow kTqb2TouchScreenPorts = {"TQB2_TouchScreen", kTouchScreenPortRows,
                                                 std::size(kTouchScreenPortRows)};
const loom::PortOnlyRow kTqb2AudioPorts = {"TQB2_Audio", kAudioPortRows, std::size(kAudioPortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
