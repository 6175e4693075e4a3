// The poller's side of the window's poll callback: "gui_callback", called by
// the poller; while no peer implements it, the call does nothing.
#pragma once

#include "framework/protocol/device_protocols.h"

ZRK_PORT_CLASS(GUIPollCallback, ZRK_GUI_POLL_CALLBACK)
