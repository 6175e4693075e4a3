#pragma once
// A log line that a peer can make the program repeat at will (a stray
// response, a stray event): the first is written at once, later ones at most
// once per interval, each written one telling how many were held back since
// the last. One per kind of line; any thread may ask it. Where the writer
// is known (admitFrom), the first line of each writer within an interval is
// written too, so that one noisy writer does not mute another's first line.
// A writer is the connection that caused the line where there is one, so
// that a peer's flood through any number of instances takes one writer's
// place: up to kConnectionsPerInterval connections' lines in each interval.
// An instance writes as itself only for what the program does of its own,
// which no peer repeats: each such instance's first line is written.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace opal {
namespace r0main {

class OpalHeldLines;

// Who writes a rated line: a connection (its id, as its router numbers it
// in space, the router's own number) or an instance acting for the program
// (its OpalLineSource's id).
struct OpalLineWriter {
    static OpalLineWriter connection(uint64_t id, uint64_t space = 0) { return {id, space, true}; }
    static OpalLineWriter instance(uint64_t id) { return {id, 0, false}; }

    uint64_t id;
    uint64_t space;
    bool isConnection;
};

class OpalLineRate {
public:
    using Clock = std::chrono::steady_clock;

    explicit OpalLineRate(Clock::duration interval = std::chrono::seconds(10)) : interval_(interval) {}

    // As many as the server serves at once.
    static constexpr size_t kConnectionsPerInterval = 64;

    // Whether to write the line now. When it is, held tells how many were
    // not written since the last line written; else it is counted.
    bool admit(uint64_t& held, Clock::time_point now = Clock::now());
    // As admit, for a line of `writer`: also written when it is that
    // writer's first in the interval and, for a connection, fewer than
    // kConnectionsPerInterval connections have had theirs.
    bool admitFrom(OpalLineWriter writer, uint64_t& held, Clock::time_point now = Clock::now());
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
    // admit with the writer, when known.
    bool admitLine(const OpalLineWriter* writer, uint64_t& held, Clock::time_point now);
    // Whether the writer's first line in the interval is still to come; if
    // so, it is noted as written.
    bool firstOf(const OpalLineWriter& writer);
    // A line is written: held takes the count held back.
    bool write(uint64_t& held);
    // The interval begins again from now, with no writer's line in it.
    void restart(Clock::time_point now);

    const Clock::duration interval_;
    OpalHeldLines* group_ = nullptr;
    std::mutex mutex_;
    bool written_ = false;
    Clock::time_point last_;
    uint64_t held_ = 0;
    // The writers whose line the interval has written.
    std::array<std::pair<uint64_t, uint64_t>, kConnectionsPerInterval> connections_{};
    size_t connectionCount_ = 0;
    std::vector<uint64_t> instances_;
};

// Who writes a rated line: a number of its own for each writer, unique in
// the process (whichever copy of this layer made it) and never reused, so
// that a writer made where an earlier one was is another source all the
// same. A copy is another writer.
class OpalLineSource {
public:
    OpalLineSource();
    OpalLineSource(const OpalLineSource&) : OpalLineSource() {}
    OpalLineSource& operator=(const OpalLineSource&) { return *this; }

    uint64_t id() const { return id_; }
    // The writer of a line this source writes now: the connection the
    // calling thread serves, if known, else this source's instance.
    OpalLineWriter writer() const;

private:
    uint64_t id_;
};

// What a written line adds for those held back: "" for none, else
// " (N more like it since the last)".
std::string heldBackText(uint64_t held);
// The line of its own for those held back: "<kind>: N more since the last
// line".
std::string heldBackLine(const char* kind, uint64_t held);

}  // namespace r0main
}  // namespace opal
