/*
 * Keeps shared byte counts for a group of connections and picks which of them must go when the
 * total passes the limit. The counts are atomics changed without the lock; the mutex guards the
 * two member lists. These hold plain pointers, so a member must leave before it is destroyed.
 * Enforcing calls into members, which take their own locks, while the mutex is held: a member that
 * entered, left or enforced under its own lock could deadlock.
 */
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

void OpalServerLedger::removeDeparted(size_t bytes) {
    departed_.fetch_sub(bytes);
    remove(bytes);
}

size_t OpalServerLedger::departedPastLimit() const {
    // Read once, so that the subtraction cannot wrap if the total falls meanwhile. With limit 100
    // and total 130, a departed share of 20 gives 20, one of 50 gives 30.
    const size_t total = total_.load();
    return total > limit_ ? std::min(total - limit_, departed_.load()) : 0;
}

void OpalServerLedger::enter(Member& member) {
    std::lock_guard<std::mutex> lock(mutex_);
    members_.push_back(&member);
}

void OpalServerLedger::leave(Member& member) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A member is in one list or, when it leaves again, in neither; erasing is then a no-op.
    for (std::vector<Member*>* list : {&members_, &doomed_})
        list->erase(std::remove(list->begin(), list->end(), &member), list->end());
}

namespace {

// Bytes times the seconds they have waited.
double weightOf(const OpalServerLedger::Member::Waiting& waiting, Clock::time_point now) {
    if (waiting.bytes == 0 || waiting.since >= now) return 0;
    return static_cast<double>(waiting.bytes) * std::chrono::duration<double>(now - waiting.since).count();
}

}  // namespace

void OpalServerLedger::enforce() {
    if (!over()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string bound = "all connections together kept more than " + bytesText(limit_);
    const std::string most = bound + ", this one the most for the longest: ";
    // The departed share goes first, and by the server's hand.
    size_t going = departed_.load();
    // Doomed members stay in the total until closed; without this, others would be doomed for the
    // same bytes.
    for (const Member* doomed : doomed_) going += doomed->keptBytes();
    while (total_.load() > limit_ + going && !members_.empty()) {
        const Clock::time_point now = Clock::now();
        // Bytes kept times the time they have not moved, then bytes kept.
        auto victim = members_.end();
        double victimWeight = 0;
        size_t victimKept = 0;
        for (auto member = members_.begin(); member != members_.end(); ++member) {
            const size_t kept = (*member)->keptBytes();
            const double weight =
                weightOf((*member)->outputWaiting(), now) + weightOf((*member)->inputHeld(), now);
            // 10 MiB waiting 6 s outweighs 50 MiB waiting 1 s.
            if (kept > 0 && (victim == members_.end() || weight > victimWeight ||
                             (weight == victimWeight && kept > victimKept))) {
                victim = member;
                victimWeight = weight;
                victimKept = kept;
            }
        }
        if (victim == members_.end()) return;
        Member& doomed = **victim;
        members_.erase(victim);
        doomed_.push_back(&doomed);
        const Member::Waiting output = doomed.outputWaiting();
        const Member::Waiting input = doomed.inputHeld();
        const auto waited = [now](const Member::Waiting& waiting) {
            return durationText(std::chrono::duration_cast<std::chrono::milliseconds>(now - waiting.since));
        };
        std::string reason = bound + ", this one the most";
        if (victimWeight > 0 && weightOf(output, now) >= weightOf(input, now))
            reason = most + "its peer had taken none of its output for " + waited(output);
        else if (victimWeight > 0)
            reason = most + "the program had taken none of its input for " + waited(input);
        doomed.doom(reason);
        // What dooming did not free, such as held input, still counts as leaving.
        going += doomed.keptBytes();
    }
}

}  // namespace rvx
