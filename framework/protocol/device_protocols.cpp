/*
 * Defines both device protocols; their signatures are all common ones, so no connectors are
 * instantiated here.
 */
#include "framework/protocol/device_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_DEFINE_PROTOCOL(BD417_DMAC_DmaPortProtocol, BD417_DMAC_DmaPortProtocol_45, ZRK_DMA_PORT_PROTOCOL, "")
ZRK_DEFINE_PROTOCOL(GUIPollCallback, GUIPollCallback_45, ZRK_GUI_POLL_CALLBACK, "")

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
