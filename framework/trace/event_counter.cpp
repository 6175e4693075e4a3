/*
 * An attached counter reads through to its source, so it needs no update per event.
 */
#include "framework/trace/event_counter.h"

#include "framework/trace/event_source_base.h"

namespace loom {

uint32_t EventCounter::getCount() const {
    if (source_ == nullptr) return count_;
    return base_ + source_->getEventCount() - start_;
}

}  // namespace loom
