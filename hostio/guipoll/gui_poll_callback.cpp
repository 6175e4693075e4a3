/*
 * Defines the poll callback port and gives its behaviour a neutral fallback.
 */
#include "hostio/guipoll/gui_poll_callback.h"

#include "framework/connect/behaviour_binding.h"

ZRK_DEFINE_PORT(GUIPollCallback, ZRK_GUI_POLL_CALLBACK, "",
                loom::addNeutralFallback(this, connector.gui_callback);)
