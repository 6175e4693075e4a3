/*
 * Limits how often a repeatable log line is written and counts the lines held back in between.
 * admit and admitFrom both go through admitLine, which either writes the line and hands over the
 * count, or adds to the count. The first line held after a written one also tells the group. The
 * count leaves with the next written line or through takeHeld, for which due gives the time.
 * OpalLineSource supplies the writer identities that admitFrom compares. The rate's changing state
 * is guarded by mutex_; firstOf, write and restart expect the caller to hold it.
 */
#include "opal/msg/opal_line_rate.h"

#include <algorithm>
#include <atomic>

#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_held_lines.h"
#include "opal/msg/opal_request_origin.h"
#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

namespace {

struct LineSources {
    std::atomic<uint64_t> next{0};
};

// Held for the process, as every copy of this code shares it.
std::atomic<uint64_t>& nextLineSource() {
    static LineSources* const sources = findOrMakeSingleton<LineSources>("OpalLineSources");
    return sources->next;
}

}  // namespace

// fetch_add returns the value before the addition, so two threads constructing sources at once
// still get different ids.
OpalLineSource::OpalLineSource() : id_(nextLineSource().fetch_add(1)) {}

OpalLineWriter OpalLineSource::writer() const {
    const OpalRequestOrigin* serving = OpalServing::current();
    // The program's own line, or one while an answer is delivered (the
    // connection is not yet known): the instance's, whose request it answers.
    if (!serving || serving->connectionId() == OpalServing::kUnknownConnection ||
        serving->connectionId() == OpalServing::kProgramConnection)
        return OpalLineWriter::instance(id_);
    // Connections served without a budget share the all-ones space, so among them the connection
    // id alone tells writers apart.
    const auto& budget = serving->budget();
    return OpalLineWriter::connection(serving->connectionId(),
                                      budget ? budget->connectionSpace() : ~uint64_t{0});
}

bool OpalLineRate::admit(uint64_t& held, Clock::time_point now) {
    return admitLine(nullptr, held, now);
}

bool OpalLineRate::admitFrom(OpalLineWriter writer, uint64_t& held, Clock::time_point now) {
    return admitLine(&writer, held, now);
}

bool OpalLineRate::admitLine(const OpalLineWriter* writer, uint64_t& held, Clock::time_point now) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Before the first line last_ holds no real time, so written_ decides alone. With a 10 s
        // interval, a line at 0 s is written, lines at 3 s and 4 s are held, and one at 10 s is
        // written with held = 2.
        const bool intervalOver = !written_ || now - last_ >= interval_;
        if (intervalOver) {
            written_ = true;
            restart(now);
        }
        // firstOf is asked before intervalOver because it also notes the writer. In the other
        // order, the line that opens an interval would leave its writer unnoted, and that writer's
        // next line would pass as a first one. A line passed by firstOf alone does not move last_.
        if ((writer && firstOf(*writer)) || intervalOver) return write(held);
        // Only the step from 0 to 1 goes on to tell the group; later held lines just count.
        if (held_++ != 0 || !group_) return false;
    }
    // Outside the lock: the group's teller takes its own lock, then this.
    group_->holding();
    return false;
}

bool OpalLineRate::firstOf(const OpalLineWriter& writer) {
    if (!writer.isConnection) {
        if (std::find(instances_.begin(), instances_.end(), writer.id) != instances_.end()) return false;
        instances_.push_back(writer.id);
        return true;
    }
    const std::pair<uint64_t, uint64_t> connection(writer.space, writer.id);
    const auto seen = connections_.begin() + connectionCount_;
    // A full table refuses new connections: with 64 noted, the 65th is treated as already seen and
    // its line is held until the interval ends.
    if (std::find(connections_.begin(), seen, connection) != seen ||
        connectionCount_ == kConnectionsPerInterval)
        return false;
    connections_[connectionCount_++] = connection;
    return true;
}

bool OpalLineRate::write(uint64_t& held) {
    held = held_;
    held_ = 0;
    return true;
}

void OpalLineRate::restart(Clock::time_point now) {
    last_ = now;
    connectionCount_ = 0;
    instances_.clear();
}

bool OpalLineRate::takeHeld(uint64_t& held, Clock::time_point now, bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ == 0 || (!final && now - last_ < interval_)) return false;
    // The line made from the count opens a new interval, so an ordinary line just after it is held
    // again unless it is its writer's first.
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
