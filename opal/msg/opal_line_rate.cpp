#include "opal/msg/opal_line_rate.h"

namespace opal {
namespace r0main {

bool OpalLineRate::admit(uint64_t& held, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (written_ && now - last_ < interval_) {
        ++held_;
        return false;
    }
    written_ = true;
    last_ = now;
    held = held_;
    held_ = 0;
    return true;
}

std::string heldBackText(uint64_t held) {
    return held == 0 ? std::string() : " (" + std::to_string(held) + " more like it since the last)";
}

}  // namespace r0main
}  // namespace opal
