// The port between a UART and a serial terminal: "dataTransmit" (the byte in
// the low 8 bits), "dataReceive" (the next byte, or kNoSerialData), "signalsSet"
// and "signalsGet" (modem signals). One protocol table serves both ends.
#pragma once

#include <cstdint>

#include "framework/protocol/signal_protocols.h"

using SerialData = ZRK_TQB2_Tessel_Z44_UVO_NMS::SerialData_45;

// What "dataReceive" answers when no byte is waiting.
inline constexpr uint16_t kNoSerialData = 0x1000;
