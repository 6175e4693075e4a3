/*
 * Describes the OR gate's ports as a constant table, which the gate's `kLeaf` points to.
 */
#include "peripherals/logic/or_gate_port_only.h"

#include <iterator>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/logic/or_gate.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using loom::CompositePortRole;
using loom::makePortOf;

// The input count comes from the gate class, so table and constructor cannot disagree on it.
const loom::CompositePortRow kOrGatePortRows[] = {
    {"output", makePortOf<Signal_45>, 0, CompositePortRole::kMaster},
    {"input", makePortOf<Signal_45>, Component__OrGate::kInputCount, CompositePortRole::kSlave},
};

}  // namespace

const loom::PortOnlyRow kOrGatePorts = {"OrGate", kOrGatePortRows, std::size(kOrGatePortRows)};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
