// The export layer's process-wide state: the controller it was initialised
// with and the current scheduler mapping.
#pragma once

#include "framework/sched/scheduler_interface.h"
#include "rvx/rvx_report_handler_if.h"
#include "rvx/rvx_simcontrol_if.h"

#include <string>

namespace rvx {

// The message type of the layer's deprecation reports.
extern const char* const RVX_ID_GLW_DEPRECATION;

// From now on `controller` is used for run, stop and scheduling.
void rvx_initialize(const std::string& platform_name, rvx_simcontrol_if* controller);
rvx_simcontrol_if* rvx_get_simcontroller();
const std::string& rvx_get_platform_name();

// The controller's report handler, or null before rvx_initialize.
rvx_report_handler_if* rvx_get_curr_report_handler();

// The scheduler mapping that exists now, or null. Never creates one.
loom::v1_scheduler::SchedulerInterfaceForComponents* rvx_get_curr_scheduler_mapping();
// Called by a mapping when it comes into being (and with null when it ends);
// it is then the component "scheduler" of the component registry.
void rvx_set_curr_scheduler_mapping(loom::v1_scheduler::SchedulerInterfaceForComponents* mapping);

}  // namespace rvx
