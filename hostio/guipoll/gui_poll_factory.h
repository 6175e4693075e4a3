// The factory of the GUI poller: one entry, "GUIPoll", publishing delay_ms.
#pragma once

#include "debug/core/component_factory.h"

loom::ComponentFactory* makeGUIPollFactory();
