// Generated protocols of single-bit signals, values and serial data.
#pragma once

#include "framework/protocol/protocol_generator.h"

// A row's name becomes the operation, the connector member and the registered text, so renaming it
// changes all three.
#define ZRK_SIGNAL(B, C) B(C, peer, setValue, void, (loom::SignalState))

#define ZRK_STATE_SIGNAL(B, C)                      \
    B(C, peer, setValue, void, (loom::SignalState)) \
    B(C, peer, getValue, loom::SignalState, ())

#define ZRK_VALUE(B, C) B(C, peer, setValue, void, (unsigned int))

#define ZRK_VALUE_64(B, C) B(C, peer, setValue, void, (unsigned long))

#define ZRK_VALUE_STATE(B, C)                  \
    B(C, peer, setValue, void, (unsigned int)) \
    B(C, peer, getValue, unsigned int, ())

#define ZRK_VALUE_STATE_64(B, C)                \
    B(C, peer, setValue, void, (unsigned long)) \
    B(C, peer, getValue, unsigned long, ())

// An empty argument list counts as 0: ZRK_ARITY then sees only 7 down to 0 and picks the eighth
// item. With (unsigned short) in front the eighth item is 1, which gives dataTransmit the single
// parameter p1.
#define ZRK_SERIAL_DATA(B, C)                        \
    B(C, peer, dataTransmit, void, (unsigned short)) \
    B(C, peer, dataReceive, unsigned short, ())      \
    B(C, peer, signalsSet, void, (unsigned char))    \
    B(C, peer, signalsGet, unsigned char, ())

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The inline forwarders come after the port class in each expansion, because they use its
// connector members and need the complete type.
ZRK_PROTOCOL_CLASSES(Signal, Signal_45, ZRK_SIGNAL)
ZRK_PROTOCOL_CLASSES(StateSignal, StateSignal_45, ZRK_STATE_SIGNAL)
ZRK_PROTOCOL_CLASSES(Value, Value_45, ZRK_VALUE)
ZRK_PROTOCOL_CLASSES(Value_64, Value_64_45, ZRK_VALUE_64)
ZRK_PROTOCOL_CLASSES(ValueState, ValueState_45, ZRK_VALUE_STATE)
ZRK_PROTOCOL_CLASSES(ValueState_64, ValueState_64_45, ZRK_VALUE_STATE_64)
ZRK_PROTOCOL_CLASSES(SerialData, SerialData_45, ZRK_SERIAL_DATA)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
