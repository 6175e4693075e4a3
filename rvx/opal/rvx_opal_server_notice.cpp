/*
 * Folds a flood of closed connections into few console lines. closed() first lets flush() report
 * an overdue count, then prints the peer or merely counts it. print() sets lastLine_, from which
 * the interval and due() are both measured. No timer runs here, so a count appears only when a
 * caller comes back through flush() or closed() once due() is reached.
 */
#include "rvx/opal/rvx_opal_server_notice.h"

#include <iostream>
#include <string>
#include <utility>

namespace rvx {

OpalServerNotice::OpalServerNotice(std::string reason, Clock::duration interval, Wording wording)
    : reason_(std::move(reason)), interval_(interval), wording_(std::move(wording)) {}

void OpalServerNotice::closed(Clock::time_point now, const std::string& peer) {
    flush(now);
    // If flush() has just printed, lastLine_ equals now, so with a positive interval this peer is
    // counted for the next line, not named.
    if (counted_ == 0 && (!printed_ || now - lastLine_ >= interval_)) {
        print(now, wording_.doing + " " + peer);
    } else {
        ++counted_;
    }
}

void OpalServerNotice::flush(Clock::time_point now) {
    if (counted_ == 0 || now < due()) return;
    print(now,
          wording_.done + " " + std::to_string(counted_) + " more connection" + (counted_ == 1 ? "" : "s"));
    counted_ = 0;
}

OpalServerNotice::Clock::time_point OpalServerNotice::due() const {
    return counted_ == 0 ? Clock::time_point::max() : lastLine_ + interval_;
}

void OpalServerNotice::print(Clock::time_point now, const std::string& line) {
    std::cout << "Opal debug server: " << line << ": " << reason_ << std::endl;
    printed_ = true;
    lastLine_ = now;
}

std::string durationText(std::chrono::milliseconds duration) {
    const long long ms = duration.count();
    if (ms < 1000) return std::to_string(ms) + " ms";
    // Adding 1000 keeps leading zeros: 1050 ms leaves "050", trimmed to "05", hence "1.05 s". For
    // whole seconds find_last_not_of returns npos, npos + 1 wraps to 0 and the fraction is erased
    // entirely.
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return std::to_string(ms / 1000) + (fraction.empty() ? "" : "." + fraction) + " s";
}

std::string bytesText(size_t bytes) {
    constexpr size_t kKiB = 1024;
    if (bytes != 0 && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
    if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace rvx
