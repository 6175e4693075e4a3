#pragma once
// A log line that a peer can make the program repeat at will (a stray
// response, a stray event): the first is written at once, later ones at most
// once per interval, each written one telling how many were held back since
// the last. One per kind of line; any thread may ask it.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace opal {
namespace r0main {

class OpalHeldLines;

class OpalLineRate {
public:
    using Clock = std::chrono::steady_clock;

    explicit OpalLineRate(Clock::duration interval = std::chrono::seconds(10)) : interval_(interval) {}

    // Whether to write the line now. When it is, held tells how many were
    // not written since the last line written; else it is counted.
    bool admit(uint64_t& held, Clock::time_point now = Clock::now());
    // The count held back, to be said on a line of its own: once the
    // interval since the last line is over (at the end, whenever: final),
    // held is set and the count starts again; false while none is held or
    // the interval runs. The owner asks at a cheap point, and at its end.
    bool takeHeld(uint64_t& held, Clock::time_point now, bool final = false);
    // When takeHeld has a count to give; max() while none is held.
    Clock::time_point due();
    // The group told when the rate begins to hold lines back; set before
    // the first line.
    void heldIn(OpalHeldLines* group) { group_ = group; }

private:
    const Clock::duration interval_;
    OpalHeldLines* group_ = nullptr;
    std::mutex mutex_;
    bool written_ = false;
    Clock::time_point last_;
    uint64_t held_ = 0;
};

// What a written line adds for those held back: "" for none, else
// " (N more like it since the last)".
std::string heldBackText(uint64_t held);
// The line of its own for those held back: "<kind>: N more since the last
// line".
std::string heldBackLine(const char* kind, uint64_t held);

}  // namespace r0main
}  // namespace opal
