#include "opal/msg/opal_line_rate.h"

#include <algorithm>
#include <atomic>

#include "opal/msg/opal_held_lines.h"
#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

namespace {

struct LineSources {
    std::atomic<uint64_t> next{0};
};

}  // namespace

OpalLineSource::OpalLineSource()
    : id_(findOrMakeSingleton<LineSources>("OpalLineSources")->next.fetch_add(1)) {}

bool OpalLineRate::admit(uint64_t& held, Clock::time_point now) {
    return admitLine(nullptr, held, now);
}

bool OpalLineRate::admitFrom(uint64_t source, uint64_t& held, Clock::time_point now) {
    return admitLine(&source, held, now);
}

bool OpalLineRate::admitLine(const uint64_t* source, uint64_t& held, Clock::time_point now) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool intervalOver = !written_ || now - last_ >= interval_;
        if (intervalOver) {
            written_ = true;
            restart(now);
        }
        if (source) {
            const auto seen = sources_.begin() + sourceCount_;
            if (std::find(sources_.begin(), seen, *source) == seen && sourceCount_ < kSourcesPerInterval) {
                sources_[sourceCount_++] = *source;
                return write(held);
            }
        }
        if (intervalOver) return write(held);
        if (held_++ != 0 || !group_) return false;
    }
    // Outside the lock: the group's teller takes its own lock, then this.
    group_->holding();
    return false;
}

bool OpalLineRate::write(uint64_t& held) {
    held = held_;
    held_ = 0;
    return true;
}

void OpalLineRate::restart(Clock::time_point now) {
    last_ = now;
    sourceCount_ = 0;
}

bool OpalLineRate::takeHeld(uint64_t& held, Clock::time_point now, bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ == 0 || (!final && now - last_ < interval_)) return false;
    restart(now);
    return write(held);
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
