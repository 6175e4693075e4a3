// Generated protocols of single devices: the small DMA controller's request
// lines and the display window's poll callback. No protocol names.
#pragma once

#include "framework/protocol/protocol_generator.h"

#define ZRK_DMA_PORT_PROTOCOL(B, C)            \
    B(C, slave, request, void, (unsigned int)) \
    B(C, master, response, void, (unsigned int))

#define ZRK_GUI_POLL_CALLBACK(B, C) B(C, slave, gui_callback, void, ())

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PROTOCOL_CLASSES(BD417_DMAC_DmaPortProtocol, BD417_DMAC_DmaPortProtocol_45, ZRK_DMA_PORT_PROTOCOL)
ZRK_PROTOCOL_CLASSES(GUIPollCallback, GUIPollCallback_45, ZRK_GUI_POLL_CALLBACK)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
