// The scheduler mapping's answer to "loom.StopQuery".
#pragma once

#include "framework/sched/stop_query.h"

namespace rvx {

class scheduler_mapping;

class scheduler_stop_query : public loom::v1_scheduler::StopQuery {
public:
    explicit scheduler_stop_query(scheduler_mapping* mapping) : mapping_(mapping) {}

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    bool stopPending() override;

private:
    // Kept as the plain pointer passed in, and this class declares no destructor to delete it: the
    // mapping must outlive any use made of it here.
    scheduler_mapping* mapping_;
};

}  // namespace rvx
