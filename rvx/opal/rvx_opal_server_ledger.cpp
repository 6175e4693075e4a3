#include "rvx/opal/rvx_opal_server_ledger.h"

#include <algorithm>

#include "rvx/opal/rvx_opal_server_notice.h"

namespace rvx {

void OpalServerLedger::remove(size_t bytes) {
    total_.fetch_sub(bytes);
    released_.fetch_add(bytes);
}

void OpalServerLedger::enter(Member& member) {
    std::lock_guard<std::mutex> lock(mutex_);
    members_.push_back(&member);
}

void OpalServerLedger::leave(Member& member) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::vector<Member*>* list : {&members_, &doomed_})
        list->erase(std::remove(list->begin(), list->end(), &member), list->end());
}

void OpalServerLedger::enforce() {
    if (!over()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string bound = "all connections together kept more than " + bytesText(limit_);
    size_t going = 0;
    for (const Member* doomed : doomed_) going += doomed->keptBytes();
    while (total_.load() > limit_ + going && !members_.empty()) {
        // The earliest stall first; among equals (no output waiting), the
        // one that keeps the most.
        auto victim = members_.end();
        Clock::time_point worstSince = Clock::time_point::max();
        size_t worstKept = 0;
        for (auto member = members_.begin(); member != members_.end(); ++member) {
            const Clock::time_point since = (*member)->stalledSince();
            const size_t kept = (*member)->keptBytes();
            if (kept > 0 && (since < worstSince || (since == worstSince && kept > worstKept))) {
                victim = member;
                worstSince = since;
                worstKept = kept;
            }
        }
        if (victim == members_.end()) return;
        Member& doomed = **victim;
        members_.erase(victim);
        doomed_.push_back(&doomed);
        doomed.doom(worstSince == Clock::time_point::max()
                        ? bound + ", this one the most"
                        : bound + ", and its peer had taken nothing for the longest");
        going += doomed.keptBytes();
    }
}

}  // namespace rvx
