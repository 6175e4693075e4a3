// The debug adapters of generated components.
#pragma once

#include "debug/qedi/qedi_base.h"
