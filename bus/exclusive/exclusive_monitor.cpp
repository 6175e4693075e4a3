/*
 * Forwards the monitor's public calls to Impl, which holds the table and makes the decisions, and
 * creates the checkpoint object on demand.
 */
#include "bus/exclusive/exclusive_monitor.h"

#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"
#include "bus/exclusive/exclusive_monitor_impl.h"

namespace qfx {

ExclusiveMonitor::ExclusiveMonitor(const Configuration& configuration, ExternalInterface* external)
    : impl_(std::make_unique<Impl>(configuration, external)) {}

// Defined here because both unique_ptr members need complete types to delete. checkpoint_ is
// declared after impl_, so it is destroyed first, while the Impl it refers to still exists.
ExclusiveMonitor::~ExclusiveMonitor() = default;

ExclusiveMonitorCheckpointInterface* ExclusiveMonitor::getCheckpointInterface(quorix::CAInterface* context) {
    if (!impl_) return nullptr;
    if (!checkpoint_) checkpoint_ = std::make_unique<ExclusiveMonitorCheckpointInterface>(context, *impl_);
    return checkpoint_.get();
}

uint32_t ExclusiveMonitor::remap(RemapRequest& request) {
    return impl_ ? impl_->remap(request) : 0;
}

void ExclusiveMonitor::reset() {
    if (impl_) impl_->reset();
}

void ExclusiveMonitor::createTraceSources(quorix::CAInterface* debugInterface) {
    if (impl_) impl_->createTraceSources(debugInterface);
}

ExclusiveMonitor::DebugInterface* ExclusiveMonitor::getDebugInterface() const {
    return impl_.get();
}

}  // namespace qfx
