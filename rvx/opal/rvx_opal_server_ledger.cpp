#include "rvx/opal/rvx_opal_server_ledger.h"

#include <algorithm>
#include <chrono>

#include "rvx/opal/rvx_opal_server_notice.h"

namespace rvx {

using Clock = OpalServerLedger::Clock;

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

namespace {

// How long a member's buffers have not moved, and which.
struct Stillness {
    Clock::duration output{};
    Clock::duration input{};
    Clock::duration longest() const { return std::max(output, input); }
};

Stillness stillnessOf(const OpalServerLedger::Member& member, Clock::time_point now) {
    const auto since = [now](Clock::time_point at) {
        return at == Clock::time_point::max() ? Clock::duration() : std::max(now - at, Clock::duration());
    };
    return Stillness{since(member.outputWaitingSince()), since(member.inputHeldSince())};
}

}  // namespace

void OpalServerLedger::enforce() {
    if (!over()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string bound = "all connections together kept more than " + bytesText(limit_);
    const std::string most = bound + ", this one the most for the longest: ";
    size_t going = 0;
    for (const Member* doomed : doomed_) going += doomed->keptBytes();
    while (total_.load() > limit_ + going && !members_.empty()) {
        const Clock::time_point now = Clock::now();
        // Bytes kept times the time they have not moved, then bytes kept.
        auto victim = members_.end();
        double victimWeight = 0;
        size_t victimKept = 0;
        Stillness victimStill;
        for (auto member = members_.begin(); member != members_.end(); ++member) {
            const size_t kept = (*member)->keptBytes();
            const Stillness still = stillnessOf(**member, now);
            const double weight =
                static_cast<double>(kept) * std::chrono::duration<double>(still.longest()).count();
            if (kept > 0 && (victim == members_.end() || weight > victimWeight ||
                             (weight == victimWeight && kept > victimKept))) {
                victim = member;
                victimWeight = weight;
                victimKept = kept;
                victimStill = still;
            }
        }
        if (victim == members_.end()) return;
        Member& doomed = **victim;
        members_.erase(victim);
        doomed_.push_back(&doomed);
        const auto millis = [](Clock::duration still) {
            return durationText(std::chrono::duration_cast<std::chrono::milliseconds>(still));
        };
        std::string reason = bound + ", this one the most";
        if (victimWeight > 0 && victimStill.output >= victimStill.input)
            reason = most + "its peer had taken none of its output for " + millis(victimStill.output);
        else if (victimWeight > 0)
            reason = most + "the program had taken none of its input for " + millis(victimStill.input);
        doomed.doom(reason);
        going += doomed.keptBytes();
    }
}

}  // namespace rvx
