#include "opal/msg/opal_line_rate.h"

#include "opal/msg/opal_held_lines.h"

namespace opal {
namespace r0main {

bool OpalLineRate::admit(uint64_t& held, Clock::time_point now) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!written_ || now - last_ >= interval_) {
            written_ = true;
            last_ = now;
            held = held_;
            held_ = 0;
            return true;
        }
        if (held_++ != 0 || !group_) return false;
    }
    // Outside the lock: the group's teller takes its own lock, then this.
    group_->holding();
    return false;
}

bool OpalLineRate::takeHeld(uint64_t& held, Clock::time_point now, bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ == 0 || (!final && now - last_ < interval_)) return false;
    last_ = now;
    held = held_;
    held_ = 0;
    return true;
}

OpalLineRate::Clock::time_point OpalLineRate::due() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_ == 0 ? Clock::time_point::max() : last_ + interval_;
}

std::string heldBackLine(const char* kind, uint64_t held) {
    return std::string(kind) + ": " + std::to_string(held) + " more since the last line";
}

std::string heldBackText(uint64_t held) {
    return held == 0 ? std::string() : " (" + std::to_string(held) + " more like it since the last)";
}

}  // namespace r0main
}  // namespace opal
