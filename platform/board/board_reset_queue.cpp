#include "platform/board/board_reset_queue.h"

#include <utility>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

BoardResetQueue::BoardResetQueue(std::string ownerName, std::function<Scheduler*()> findScheduler,
                                 std::function<void(int level)> reset)
    : name_(std::move(ownerName) + "_reset"),
      findScheduler_(std::move(findScheduler)),
      reset_(std::move(reset)) {}

BoardResetQueue::~BoardResetQueue() = default;

void BoardResetQueue::request(int level) {
    if (!timer_) {
        if (Scheduler* scheduler = findScheduler_())
            timer_.reset(scheduler->createTimer(name_.c_str(), this));
    }
    if (!timer_) {
        reset_(level);
        return;
    }
    pending_.push_back(level);
    if (!timer_->isSet()) timer_->set(0);
}

uint64_t BoardResetQueue::timerCallback() {
    // The timer is disarmed while it calls back: a request made by a reset
    // itself arms it again and waits for the next expiry.
    std::deque<int> due;
    due.swap(pending_);
    for (int level : due) reset_(level);
    return 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
