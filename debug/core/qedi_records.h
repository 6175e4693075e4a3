// Every record of the component debug interface.
#pragma once

#include "debug/core/qedi_breakpoint_records.h"
#include "debug/core/qedi_memory_records.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_register_records.h"
#include "debug/core/qedi_return.h"
#include "debug/core/qedi_target_records.h"
