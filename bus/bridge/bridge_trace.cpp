/*
 * Describes the trace source's fields, so that a trace consumer can name and interpret the six
 * values that each event fired by emit carries.
 */
#include "bus/bridge/bridge_trace.h"

namespace qfx::QFXBusBridgeTrace {

void dmi_bridge_trace_t::describeFields() {
    describeSource("BRIDGE_DMI", "DMI information from QFXBus to TLM-QFX bridge");
    // Op and Access are one-character texts.
    addField(
        *this, "Op",
        TraceFieldDescription("D = Downstream call, N = New range received, I = Invalidate from downstream, "
                              "M = invalidate from upstream monitor"),
        QTX::v1::kFieldString, 1, 0);
    addField(*this, "Access",
             TraceFieldDescription(
                 "R = Read, W = Write, r = Prefetch only read, w = Prefetch only write, I = Invalidate"),
             QTX::v1::kFieldString, 1, 0);
    // The template argument is the field's position among the values that emit fires: 2 is the
    // address, 5 the pointer. Reordering the signature means renumbering these.
    describeField<2>("ADDR", TraceFieldDescription("Address of the operation"));
    describeField<3>("R_START", TraceFieldDescription("Range start"));
    describeField<4>("R_END", TraceFieldDescription("Range end"));
    describeField<5>("R_PTR", TraceFieldDescription("Range pointer"));
}

}  // namespace qfx::QFXBusBridgeTrace
