/*
 * Compiles the signal, value and serial data protocols; each constructor first points the
 * implementation object at its port, since the forwarders reach the connectors through that
 * pointer.
 */
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// These two bind no default, so setValue has no fallback here, unlike in loom::Signal.
ZRK_DEFINE_PROTOCOL(Signal, Signal_45, ZRK_SIGNAL, "VELK::loom.Signal")
ZRK_DEFINE_PROTOCOL(StateSignal, StateSignal_45, ZRK_STATE_SIGNAL, "VELK::loom.StateSignal")
// An unconnected value port ignores new values.
ZRK_DEFINE_PROTOCOL(Value, Value_45, ZRK_VALUE, "", loom::addNeutralFallback(this, connector.setValue);)
ZRK_DEFINE_PROTOCOL(Value_64, Value_64_45, ZRK_VALUE_64, "",
                    loom::addNeutralFallback(this, connector.setValue);)
ZRK_DEFINE_PROTOCOL(ValueState, ValueState_45, ZRK_VALUE_STATE, "")
ZRK_DEFINE_PROTOCOL(ValueState_64, ValueState_64_45, ZRK_VALUE_STATE_64, "")
ZRK_DEFINE_PROTOCOL(SerialData, SerialData_45, ZRK_SERIAL_DATA, "")

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
